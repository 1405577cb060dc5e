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

def mail(payload, name=b"a.pdf"):
    """A MIME mail with `payload` as its Base64 attachment."""
    return (b"From: a@b.c\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
            b"Content-Type: text/plain\r\n\r\nhi\r\n--b\r\nContent-Type: application/pdf; name=" +
            name + b"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + wrap(b64(payload), 76, b"\r\n") +
            b"--b--\r\n")


def der(tag, content):
    """A DER element, its length in the long form where it needs it."""
    n = len(content)
    if n < 0x80:
        return bytes([tag, n]) + content
    size = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(size)]) + size + content


def signed(content, piece):
    """A CMS-like structure that carries `content` in pieces of a constructed OCTET STRING."""
    pieces = b"".join(der(0x04, content[i:i + piece]) for i in range(0, len(content), piece))
    return (b"\x30\x80" + der(0x06, b"\x2a\x86\x48") + b"\xa0\x80" +
            b"\x30\x80" + der(0x02, b"\x01") + b"\x24\x80" + pieces + b"\0" * 8)


def layers(payload, count):
    """`payload` as Base64 text inside `count` - 1 more layers of Base64 text."""
    for _ in range(count):
        payload = wrap(b64(payload), 76, b"\n")
    return payload


small = document(30, 8)
nested = [
    # A mail inside Base64 text, as mail APIs and attached mails give it.
    wrap(b64(mail(small)), 76, b"\r\n"),
    b'{"id": "1", "raw": "' + base64.urlsafe_b64encode(mail(small, b"\xff-_")) + b'"}',
    # A layer's documents come before those of the text that holds it.
    b64(b"k: " + b64(document(60, 9)) + b"\n" + document(20, 10)),
    # Signed content in pieces with structure bytes between them, and in one piece.
    wrap(b64(signed(mail(document(60, 15)), 40)), 64, b"\n"),
    b64(signed(wrap(b64(document(60, 13)), 76, b"\n"), 1000)),
    # Deeper than the reading goes, just within it, and a few layers.
    layers(document(60, 11), 10),
    layers(document(60, 12), 9),
    layers(document(60, 14), 3),
]


doc = document(300, 1)
revisions = b"%PDF-1.7\nrev 1\n%%EOF\nrev 2\n%%EOF"
# The bytes that pick the fuzz build's sizes where no input picks any (kSmallSizes, see
# pick_sizes.h): chunk 61, writeBlock 67, directBytes 150, headHold 97, tailHold 43, batch 23,
# batchPiece 7, nameWindow 53, layerBlock 71. The fuzzer varies them.
SMALL_SIZES = bytes([59, 66, 149, 96, 42, 22, 6, 52, 70])
write("extract", [SMALL_SIZES + seed for seed in [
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
    # Pretty-printed XML and YAML: line breaks followed by runs of blanks, of any length, in which
    # a spelled header may fall.
    b"<a>\n" + wrap(b64(b"x" * 53 + document(40, 4)), 76, b"\n" + b" " * 9) + b"</a><b>" +
    b64(document(30, 5)) + b"</b>",
    b"k: |\n" + wrap(b64(b"yy" + document(30, 6)), 20, b"\n" + b" " * 16) + b"\nz: 1\n",
    # A spelled header whose "E" is escaped.
    b'{"d": "' + b64(document(30, 7)).replace(b"JVBE", b"JVB\\u0045", 1) + b'"}',
    # URL-safe text whose first trailer and header the standard alphabet reads in one piece.
    base64.urlsafe_b64encode(b"%PDF-1.4\n%%EOF\n\xfb\xff\xfe update \n%%EOF"),
] + nested])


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

# Two bytes give the number for NumberedName, then the window before a document's Base64 text,
# which is the name as well.
SENDER_WINDOWS = [
    b"Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"scan 1.pdf\"\r\n"
    b"Content-Transfer-Encoding: base64\r\n\r\n",
    b"Content-Disposition: attachment;\r\n filename*0*=utf-8''%C3%A9t; filename*1*=%C3%A9.pdf\r\n\r\n",
    b"Content-Type: application/pdf;\n\tname=\"=?utf-8?B?w6l0w6kucGRm?= =?iso-8859-1?Q?r=E9_x.pdf?=\""
    b"\n\n",
    b"--b\r\nContent-Type: application/pdf; name=first.pdf\r\n\r\nJVBERi0=\r\n--b\r\n"
    b"Content-Transfer-Encoding: base64\r\n\r\n",
    b'{"id":1,"fileName":"a\\"b\\u00e9\\ud83d\\ude00.pdf","data":"',
    b'[{"name":"a.pdf","data":"JVBE"},{"name":"b.pdf","meta":{"name":"c"},"data":"',
    b"<file filename=\"a&amp;b&#x20AC;.pdf\">\r\n<![CDATA[",
    b"--b\r\nContent-Type: application/pdf\r\nContent-Location:\r\n https://example.org/d/"
    b"R%20FAQ.pdf?dl=1#p2\r\n\r\n",
    b"files:\n  - \"caf\\xE9 \\u20AC.pdf\": !!binary |\n      ",
    b"id: 4711\nscan.pdf: ",
    b"../../etc/passwd", b"CON.txt", b"\xe2\x80\xaefdp.exe", b"-rf .PDF. ", b"\xed\xa0\x80\xc0\xaf",
    b"a" * 300, "\u00e9".encode() * 150,
]
write("sender_name", [b"\x00\x02" + w for w in SENDER_WINDOWS] +
      [b"\xff\xff" + b"x" * 196 + b".pdf", b"\x00\x01" + b"CON" + b" " * 200 + b"x"])
