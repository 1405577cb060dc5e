"""Sources for the web build's tests, each beside the document it must give.

Writes into a directory: NAME (the source) and NAME.pdf (its first document, byte for byte), for
each source of SOURCES and LARGE; none.txt, which holds no document; two.eml, with two documents, whose
second is two.eml.2.pdf. Run: python3 fixtures.py DIRECTORY.
"""
import base64
import json
import pathlib
import sys


def document(tag, repeat=8):
    # Bytes of every value, so that the alphabet's + and / stand in its Base64 text.
    body = bytes(range(256)) * repeat
    return (b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Title (" + tag.encode() + b") >>\nendobj\n"
            b"stream\n" + body + b"\nendstream\n%%EOF\r\n")


def lines(text, width=76, end="\r\n"):
    return end.join(text[i:i + width] for i in range(0, len(text), width))


def b64(data):
    return base64.b64encode(data).decode()


def mail(parts):
    """A MIME mail with a text part and each (filename, bytes) as a Base64 attachment."""
    out = ["From: a@example.org", "To: b@example.org", "Subject: scans", "MIME-Version: 1.0",
           'Content-Type: multipart/mixed; boundary="----=_Part_1"', "",
           "------=_Part_1", "Content-Type: text/plain; charset=utf-8", "", "See attached.", ""]
    for name, data in parts:
        out += ["------=_Part_1", f'Content-Type: application/pdf; name="{name}"',
                "Content-Transfer-Encoding: base64",
                f'Content-Disposition: attachment; filename="{name}"', "", lines(b64(data)), ""]
    out += ["------=_Part_1--", ""]
    return "\r\n".join(out).encode()


def json_escaped(data):
    # The escapes of JSON writers: \/ and \u002B, with \r\n breaks inside the string.
    text = lines(b64(data), end="\\r\\n").replace("/", "\\/").replace("+", "\\u002B")
    return ('{"id": 4711, "fileName": "report.pdf", "content": "' + text + '"}').encode()


def utf16(data):
    return b"\xff\xfe" + (lines(b64(data)) + "\r\n").encode("utf-16-le")


def raw_mail(data):
    # A mail API's message in raw form: the whole mail as URL-safe Base64 in JSON.
    raw = base64.urlsafe_b64encode(mail([("nested.pdf", data)])).decode().rstrip("=")
    return json.dumps({"id": "18c2", "raw": raw}).encode()


def after_broken(data):
    # A first document of a MiB that breaks off (no %%EOF): written already, then cut back.
    return mail([("broken.pdf", document("broken", 4096)[:-8]), ("scan.pdf", data)])


SOURCES = {
    "scan.eml": lambda d: mail([("invoice.pdf", d)]),
    "answer.json": json_escaped,
    "export.txt": utf16,
    "message.json": raw_mail,
    "broken.eml": after_broken,
}
# Past the first MiB of a document the writes would go to a thread in the native builds.
LARGE = ("large.eml", 12 * 1024)


def write(directory):
    directory = pathlib.Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    for name, make in SOURCES.items():
        doc = document(name)
        (directory / name).write_bytes(make(doc))
        (directory / (name + ".pdf")).write_bytes(doc)
    name, repeat = LARGE
    doc = document(name, repeat)
    (directory / name).write_bytes(mail([("large.pdf", doc)]))
    (directory / (name + ".pdf")).write_bytes(doc)
    (directory / "none.txt").write_bytes(b"No document here, only text: SGVsbG8gd29ybGQ=\n")
    first, second = document("first"), document("second")
    (directory / "two.eml").write_bytes(mail([("first.pdf", first), ("second.pdf", second)]))
    (directory / "two.eml.pdf").write_bytes(first)
    (directory / "two.eml.2.pdf").write_bytes(second)


if __name__ == "__main__":
    write(sys.argv[1])
