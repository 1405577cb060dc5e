#!/usr/bin/env bash
# The man page renders with no warning from man and groff, and holds its sections.
#   check-man.sh PAGE
set -euo pipefail
page=$1
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man warns about $page:"; echo "$warnings"; exit 1; }
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "WORKING IN BULK" "WHAT FILES WORK" "EXIT STATUS" \
  EXAMPLES; do
  grep -qx "$section" <<<"$text" || { echo "no section $section in $page"; exit 1; }
done
for option in "-o path" "--output path" "-a, --all" "-d dir" "--output-dir dir" "-n, --keep-names" \
  "-l, --list" "-q, --quiet" "-h, --help" "--version"; do
  grep -qF -- "$option" <<<"$text" || { echo "option $option is not described"; exit 1; }
done
echo "$page: no warning, every section and option"
