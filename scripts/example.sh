#!/usr/bin/env bash
# Builds b64pdf-cli and recovers the PDF from the sample mail part in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native
cmake --preset linux >/dev/null
cmake --build --preset linux --target b64pdf-cli >/dev/null
out=$(build/linux/src/b64pdf-cli examples/sample.b64)
echo "The document went to: $out"
cmp "$out" examples/sample.pdf && echo "It is byte for byte the PDF that examples/sample.b64 encodes."
