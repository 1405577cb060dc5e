#!/usr/bin/env python3
"""The sources of the readings benchmark: one document of incompressible bytes in the shapes that
Base64 text comes in, and sources that hold no document.

usage: make_sources.py KIND SIZE_MIB FILE
  with a document (SIZE_MIB of text):
    mime      76 characters and CR LF a line
    mail      a mail whose part headers end in "Content-Transfer-Encoding: base64"
    json      one JSON string, "\\r\\n" escapes after each 76 characters
    urlsafe   the URL-safe alphabet without padding, 76 characters and LF a line
    utf16     mime as UTF-16 little endian with its byte order mark
    quoted    mime quoted with "> " as in a reply: found only by the whole-text reading
  without a document:
    text      plain English sentences
    jsonrec   JSON records of short fields
    nul       NUL bytes
    newlines  LF bytes"""
import base64
import os
import sys

MIB = 2**20


def document(text_bytes):
    # Base64 takes 4/3 of the bytes and the line breaks another 2/76.
    body = text_bytes * 3 // 4 * 76 // 78
    return b"%PDF-1.7\n" + os.urandom(body).replace(b"%", b"x") + b"\n%%EOF\n"


def lines(data, eol=b"\r\n", width=76):
    text = base64.b64encode(data)
    return eol.join(text[i:i + width] for i in range(0, len(text), width)) + eol


def make(kind, size):
    if kind == "mime":
        return lines(document(size))
    if kind == "mail":
        return (b"From: office@example.org\r\nSubject: Scan\r\nContent-Type: application/pdf\r\n"
                b"Content-Disposition: attachment; filename=\"scan.pdf\"\r\n"
                b"Content-Transfer-Encoding: base64\r\n\r\n" + lines(document(size)))
    if kind == "json":
        return b'{"id": 4711, "name": "scan.pdf", "content": "' + lines(document(size), b"\\r\\n") + b'"}'
    if kind == "urlsafe":
        text = base64.urlsafe_b64encode(document(size)).rstrip(b"=")
        return b"\n".join(text[i:i + 76] for i in range(0, len(text), 76)) + b"\n"
    if kind == "utf16":
        return b"\xff\xfe" + lines(document(size // 2)).decode("ascii").encode("utf-16-le")
    if kind == "quoted":
        return b"> " + lines(document(size * 76 // 80), b"\r\n> ")
    if kind == "text":
        sentence = b"The quarterly report is attached; please review it before Monday, thanks. "
        return sentence * (size // len(sentence))
    if kind == "jsonrec":
        record = b'{"id": 12345, "name": "Alice", "city": "Berlin", "ok": true},\n'
        return b"[" + record * (size // len(record)) + b"{}]"
    if kind == "nul":
        return bytes(size)
    if kind == "newlines":
        return b"\n" * size
    sys.exit("unknown kind " + kind)


def main():
    kind, size_mib, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(path, "wb") as f:
        f.write(make(kind, size_mib * MIB))


main()
