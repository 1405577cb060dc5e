#!/usr/bin/env python3
"""Writes sample.b64: a one-page PDF ("Hello from b64pdf"), Base64-encoded as a mail part
would carry it (76 characters and CRLF a line), after a few mail headers."""
import base64
import pathlib

def pdf() -> bytes:
    text = b"BT /F1 24 Tf 72 720 Td (Hello from b64pdf) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF" % (len(objects) + 1, xref)
    return bytes(out)

def main() -> None:
    encoded = base64.encodebytes(pdf()).decode().replace("\n", "")
    lines = [encoded[i:i + 76] for i in range(0, len(encoded), 76)]
    headers = [
        "Content-Type: application/pdf; name=\"hello.pdf\"",
        "Content-Transfer-Encoding: base64",
        "Content-Disposition: attachment; filename=\"hello.pdf\"",
        "",
    ]
    # The headers' Base64 characters shift the grouping; the body still decodes to the PDF.
    here = pathlib.Path(__file__).parent
    (here / "sample.b64").write_bytes("\r\n".join(headers + lines + [""]).encode())
    (here / "sample.pdf").write_bytes(pdf())

if __name__ == "__main__":
    main()
