#!/usr/bin/env python3
"""Appends an incremental update to a PDF with a classic cross-reference table, as a program
that fills in a form or signs a document does: one new object, a cross-reference section for it
and a trailer that points back to the previous one, ending in its own %%EOF.

usage: append_update.py IN OUT"""
import re
import sys

def main(src: str, dst: str) -> None:
    data = open(src, "rb").read()
    trailer = data[data.rindex(b"trailer"):]
    size = int(re.search(rb"/Size\s+(\d+)", trailer).group(1))
    root = re.search(rb"/Root\s+(\d+\s+\d+\s+R)", trailer).group(1)
    prev = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    offset = len(out)
    out += b"%d 0 obj\n<< /Producer (b64pdf update) >>\nendobj\n" % size
    xref = len(out)
    out += b"xref\n%d 1\n%010d 00000 n \n" % (size, offset)
    out += b"trailer\n<< /Size %d /Root %s /Info %d 0 R /Prev %d >>\n" % (size + 1, root, size, prev)
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    open(dst, "wb").write(out)

if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
