#!/usr/bin/env bash
# Real PDFs through b64pdf-cli: plain, linearized and incrementally updated, encoded by base64 in
# the shapes that files carry (MIME lines with CRLF, 64-character lines, one line) and wrapped in
# what comes before them in practice (mail headers, JSON, a data: URI). Each must come back as
# the original file, byte for byte: through its last %%EOF and the line break after it.
#
# usage: roundtrip.sh B64PDF_CLI
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
pdf=${B64PDF_REAL_PDF:-/usr/share/R/doc/manual/refman.pdf}
if [ ! -f "$pdf" ] || ! command -v qpdf >/dev/null; then
  echo "SKIP: needs $pdf (package r-doc-pdf) and qpdf"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

# What the extraction must give back: the file itself, which ends in %%EOF and a line break.
original_file() {
  tail -c 7 "$1" | grep -q '%%EOF' || { echo "FAIL $1 does not end in a trailer"; exit 1; }
  cp "$1" "$2"
}

# extract SOURCE EXPECTED NAME: runs the CLI on SOURCE and compares its output with EXPECTED.
extract() {
  local out
  checks=$((checks + 1))
  if ! out=$("$cli" "$1"); then
    echo "FAIL $3: b64pdf-cli failed"
    failures=$((failures + 1))
    return
  fi
  if cmp -s "$out" "$2"; then
    echo "ok   $3"
  else
    echo "FAIL $3: $(cmp "$out" "$2" 2>&1 | head -n 1)"
    failures=$((failures + 1))
  fi
  rm -f "$out"
}

b64_crlf() { base64 -w 76 "$1" | sed 's/$/\r/'; }

qpdf --linearize --object-streams=disable "$pdf" "$work/linearized.pdf"
qpdf --object-streams=disable "$pdf" "$work/classic.pdf"
python3 "$here/append_update.py" "$work/classic.pdf" "$work/updated.pdf"
cp "$pdf" "$work/original.pdf"

for name in original linearized updated; do
  src="$work/$name.pdf"
  original_file "$src" "$work/$name.expected"
  b64_crlf "$src" >"$work/$name.mime.b64"
  base64 -w 64 "$src" >"$work/$name.lf64.b64"
  base64 -w 0 "$src" >"$work/$name.line.b64"
  for shape in mime lf64 line; do
    extract "$work/$name.$shape.b64" "$work/$name.expected" "$name, $shape"
  done
done

expected="$work/original.expected"
body="$work/original.mime.b64"

# Mail: headers and a MIME boundary before the body, for each remainder of the count of Base64
# characters ahead of it.
for pad in "" "x" "xx" "xxx"; do
  {
    printf 'From: Anna <anna@example.org>\r\nSubject: Invoice 4711%s\r\n' "$pad"
    printf 'MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary="b1"\r\n\r\n--b1\r\n'
    printf 'Content-Type: application/pdf; name="refman.pdf"\r\n'
    printf 'Content-Transfer-Encoding: base64\r\n\r\n'
    cat "$body"
    printf '\r\n--b1--\r\n'
  } >"$work/mail.eml"
  shift=$(head -n 9 "$work/mail.eml" | tr -cd 'A-Za-z0-9+/=' | wc -c)
  extract "$work/mail.eml" "$expected" "mail, $((shift % 4)) characters over"
done

# A JSON answer with its "\/" escapes.
{
  printf '{"id": 4711, "content": "'
  base64 -w 0 "$pdf" | sed 's#/#\\/#g'
  printf '"}\n'
} >"$work/answer.json"
extract "$work/answer.json" "$expected" "JSON answer"

# A data: URI.
{ printf 'data:application/pdf;base64,'; base64 -w 0 "$pdf"; } >"$work/uri.txt"
extract "$work/uri.txt" "$expected" "data: URI"

# Two documents, the first shifted by the text before it: the first comes back.
{ printf 'Note 1: '; cat "$body"; printf '\r\n'; b64_crlf "$work/updated.pdf"; } >"$work/two.b64"
extract "$work/two.b64" "$expected" "two documents, the first shifted"

# No document at all: a clear failure and no file left behind.
checks=$((checks + 1))
printf 'Just a letter, with no attachment.\r\n' >"$work/letter.txt"
if err=$("$cli" "$work/letter.txt" 2>&1 >/dev/null); then
  echo "FAIL no document: reported success"
  failures=$((failures + 1))
elif [[ "$err" != "b64pdf-cli: No PDF document found in \"$work/letter.txt\"" ]] ||
  [ "$(ls "$work" | grep -c '^letter')" != 1 ]; then
  echo "FAIL no document: $err"
  failures=$((failures + 1))
else
  echo "ok   no document"
fi

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
