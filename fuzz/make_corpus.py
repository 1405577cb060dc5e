#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets to fuzz/corpus/<target>/: the shapes the tests
use, small. Run it again after changing it; the files are committed."""
import base64
import hashlib
import pathlib
import random
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def document(body_size, seed):
    """"%PDF-1.7\\n", random bytes without "%", "\\n%%EOF", as the tests make them."""
    rng = random.Random(seed)
    body = bytes(b if b != 0x25 else 0x23 for b in rng.randbytes(body_size))
    return b"%PDF-1.7\n" + body + b"\n%%EOF"


def b64(data):
    return base64.b64encode(data)


def wrap(text, width, eol):
    return b"".join(text[i:i + width] + eol for i in range(0, len(text), width))


def write(target, seeds):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()[:16]
        (folder / name).write_bytes(seed)


DECODER_TEXTS = [
    b"QUJD", b"QUJ=", b"QU==", b"QQ==QUI=", b"QQ==\r\nQUI=", b"QQ-_==", b"=AAA", b"A=AA",
    b"B=AA", b"A===", b"====", b"Note: QUJD", b"QU" + b" " * 200 + b"JD",
    b"Q\0Q\xff=\x80=", b"", b" \r\n\t \r\n", b"QU=D", b"QUJDQUI", b"QUJDQU", b"QUJDQ", b"Q",
    b"QU=",
]
text = b64(document(400, 7))
DECODER_TEXTS += [text, wrap(text, 76, b"\r\n"), wrap(text, 64, b"\n"), wrap(text, 3, b" ")]
# The first byte picks the skip and seeds the chunk sizes.
write("decoder", [bytes([c]) + t for c, t in zip(range(0, 256, 7), DECODER_TEXTS)] +
      [bytes([c]) + text for c in (1, 2, 3)])

doc = document(300, 1)
revisions = b"%PDF-1.7\nrev 1\n%%EOF\nrev 2\n%%EOF"
write("extract", [
    b"",
    b" \r\n\r\n\t",
    wrap(b64(doc), 76, b"\r\n"),
    wrap(b64(doc), 64, b"\n"),
    b64(doc),
    b64(b"preamble " + revisions + b"\n%PDF-1.4 other %%EOF\n"),
    b64(b"xyz%PDF-1.1 a %%EOF b %%EOF!"),
    b64(b"just text %%EOF"),
    b64(b"%PDF-1.7 but never ends %%EO"),
    # Text ahead of the encoding whose Base64 characters do not come to a multiple of four.
    b"Note: " + wrap(b64(doc), 76, b"\r\n"),
    b"Content-Type: application/pdf\r\n\r\n" + wrap(b64(document(200, 2)), 76, b"\r\n"),
    b64(doc) + b64(document(50, 3)),
])

MORNING = struct.pack(">HHHH", 9, 5, 3, 7)
WINDOWS = [
    rb"C:\mail\scan.eml", rb"C:\mail\report.2019.b64", rb"C:\mail\scan", rb"C:\mail\scan.",
    rb"C:\mail\.eml", rb"C:\mail\.hidden.eml", rb"C:\my.files\scan", rb"C:\MAIL\SCAN.EML",
    b"C:", b"C:\\", b"C:scan.eml", b"scan.eml", b"", b"C:\\mail\\scan.eml\\",
    b"C:/mail/scan.eml", b"C:/my.files/scan", b"C:\\mail\\a.b\xe2\x95\x9c",
]
POSIX = [
    b"/mail/scan.eml", b"/mail/report.2019.b64", b"/mail/scan", b"/mail/scan.", b"/mail/.eml",
    b"/mail/.hidden.eml", b"/mail/my.files/scan", b"/", b"/mail/scan.eml/",
    rb"/mail\my.files\scan", b"/mail/C:scan.eml",
]
# One byte picks the delimiters (1: Windows), eight the clock, then the path.
write("output_name", [b"\x01" + MORNING + p for p in WINDOWS] +
      [b"\x00" + MORNING + p for p in POSIX] +
      [b"\x01" + struct.pack(">HHHH", 23, 59, 59, 999) + rb"C:\mail\scan_09_05_03_007_.pdf"])
