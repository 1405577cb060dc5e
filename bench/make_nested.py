#!/usr/bin/env python3
"""The sources of the nested benchmark, written in DIR:

  doc.pdf    a generated PDF of about 4 MiB (one page, one uncompressed RGB image)
  mail.eml   a mail of about SIZE_MIB MiB: a text part, binary attachments of 20 to 40 MB
             (images and a zip of random bytes), doc.pdf as the last attachment; every
             attachment Base64 in lines of 76 characters and CR LF
  raw.json   the raw message of a mail API: {"id": ..., "raw": "<mail.eml as URL-safe Base64,
             one line>"}, about 4/3 of the mail

usage: make_nested.py SIZE_MIB DIR

Everything is streamed: memory stays near the size of one attachment."""
import base64
import os
import random
import sys

MIB = 2**20
BOUNDARY = b"=_b64pdf_bench_0f3a9c"


def noise(size):
    # Random bytes without "%", so that no marker of a document shows by chance.
    return os.urandom(size).replace(b"%", b"x")


def stream(entries, data):
    return b"<< %s/Length %d >>\nstream\n" % (entries, len(data)) + data + b"\nendstream"


def make_pdf(width=1024, height=1365):
    pixels = noise(width * height * 3)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
        stream(b"", b"q 612 0 0 792 0 0 cm /Im0 Do Q\n"),
        stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
               b"/BitsPerComponent 8 " % (width, height), pixels),
    ]
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def mime_lines(data):
    return base64.encodebytes(data).replace(b"\n", b"\r\n")


def write_attachment(out, kind, name, data):
    out.write(b"--" + BOUNDARY + b"\r\nContent-Type: " + kind + b"; name=\"" + name + b"\"\r\n"
              b"Content-Disposition: attachment; filename=\"" + name + b"\"\r\n"
              b"Content-Transfer-Encoding: base64\r\n\r\n")
    out.write(mime_lines(data))


def binaries(budget, rng):
    """(type, name, size) of the binary attachments: images, then a zip taking what is left."""
    kinds = [(b"image/jpeg", b"photo-%02d.jpg", b"\xff\xd8\xff\xe0"),
             (b"image/png", b"scan-%02d.png", b"\x89PNG\r\n\x1a\n")]
    number = 0
    while budget > 60 * 10**6:
        size = rng.randint(20 * 10**6, 40 * 10**6)
        kind, name, magic = kinds[number % 2]
        number += 1
        yield kind, name % number, magic, size
        budget -= size
    if budget > 0:
        yield b"application/zip", b"archive.zip", b"PK\x03\x04", budget


def write_mail(path, size, pdf):
    rng = random.Random(4711)
    head = (b"From: Office <office@example.org>\r\nTo: Accounts <accounts@example.com>\r\n"
            b"Subject: Photos, scans and the invoice\r\nDate: Wed, 16 Dec 2026 09:14:02 +0000\r\n"
            b"Message-ID: <bench.4711@example.org>\r\nMIME-Version: 1.0\r\n"
            b"Content-Type: multipart/mixed; boundary=\"" + BOUNDARY + b"\"\r\n\r\n"
            b"--" + BOUNDARY + b"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
            b"Hello,\r\n\r\nthe photos and scans of the site visit, and the invoice.\r\n\r\n")
    # 57 bytes a line of 76 characters and CR LF
    budget = size * 57 // 78 - len(pdf)
    with open(path, "wb") as out:
        out.write(head)
        for kind, name, magic, count in binaries(budget, rng):
            write_attachment(out, kind, name, magic + noise(count - len(magic)))
        write_attachment(out, b"application/pdf", b"invoice.pdf", pdf)
        out.write(b"--" + BOUNDARY + b"--\r\n")


def write_raw(path, mail_path):
    with open(mail_path, "rb") as mail, open(path, "wb") as out:
        out.write(b'{"id": "18c6f0a2b9e4d731", "threadId": "18c6f0a2b9e4d731", "raw": "')
        while chunk := mail.read(3 * MIB):  # a multiple of 3: no padding inside
            out.write(base64.urlsafe_b64encode(chunk))
        out.write(b'"}\n')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    size, where = int(sys.argv[1]) * MIB, sys.argv[2]
    pdf = make_pdf()
    with open(os.path.join(where, "doc.pdf"), "wb") as out:
        out.write(pdf)
    write_mail(os.path.join(where, "mail.eml"), size, pdf)
    write_raw(os.path.join(where, "raw.json"), os.path.join(where, "mail.eml"))


main()
