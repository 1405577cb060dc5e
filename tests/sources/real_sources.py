#!/usr/bin/env python3
"""Real PDFs that Debian ships, in the sources people hold: mails made by Python's email package
(a text part and attachments), JSON and XML answers, text that Windows tools write. Each run of
b64pdf-cli must give back the original PDF byte for byte, or say plainly that there is none.

usage: real_sources.py B64PDF_CLI
Exits 77 (skipped) without the PDFs of the package r-doc-pdf."""
import base64
import email.mime.application
import email.mime.multipart
import email.mime.text
import email.policy
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

CLI = sys.argv[1]
MANUALS = "/usr/share/R/doc/manual"
B64_LETTERS = re.compile(rb"[A-Za-z0-9+/=]")

results = {"passed": 0, "failed": 0}


def check(ok, name, detail=""):
    results["passed" if ok else "failed"] += 1
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))


def pdf(name):
    with open(os.path.join(MANUALS, name), "rb") as f:
        return f.read()


def mail(text, attachments):
    """A saved mail: a text part, then each (name, subtype, bytes) as a Base64 attachment."""
    m = email.mime.multipart.MIMEMultipart()
    m["Subject"] = "Scans"
    m["From"] = "office@example.org"
    m.attach(email.mime.text.MIMEText(text))
    for name, subtype, data in attachments:
        part = email.mime.application.MIMEApplication(data, subtype)
        part.add_header("Content-Disposition", "attachment", filename=name)
        m.attach(part)
    return m.as_bytes()


def run(work, source_name, content, *options):
    src = os.path.join(work, source_name)
    with open(src, "wb") as f:
        f.write(content)
    return subprocess.run([CLI, *options, src], capture_output=True)


def extract(work, name, content, expected):
    """Runs b64pdf-cli beside the source; `expected` is the document, or None for none."""
    out = os.path.join(work, "out.pdf")
    if os.path.exists(out):
        os.remove(out)
    r = run(work, "source", content, "-o", out)
    if expected is None:
        check(r.returncode == 1 and not os.path.exists(out), name,
              "exit %d, output %s" % (r.returncode, os.path.exists(out)))
        return
    if r.returncode != 0:
        check(False, name, r.stderr.decode(errors="replace").strip())
        return
    with open(out, "rb") as f:
        got = f.read()
    check(got == expected, name, "%d bytes, expected %d" % (len(got), len(expected)))


def kept_names(work, faq, data, lang):
    """-n: the names that real writers put before the data, and the files they give."""
    def named(what, content, expected, *options):
        out = os.path.join(work, "named")
        if os.path.isdir(out):
            for f in os.listdir(out):
                os.remove(os.path.join(out, f))
        else:
            os.mkdir(out)
        r = run(work, "source", content, "-n", "-d", out, *options)
        got = {}
        for f in os.listdir(out):
            with open(os.path.join(out, f), "rb") as g:
                got[f] = g.read()
        check(r.returncode == 0 and got == expected, what,
              "exit %d, %r" % (r.returncode, sorted(got)))

    # Python's email package: RFC 2231 for a name that is not ASCII, continuations for a long one.
    def policy_mail(attachments):
        m = email.mime.multipart.MIMEMultipart(policy=email.policy.default)
        m.attach(email.mime.text.MIMEText("Scans.", policy=email.policy.default))
        for name, content in attachments:
            part = email.mime.application.MIMEApplication(content, "pdf",
                                                          policy=email.policy.default)
            part.add_header("Content-Disposition", "attachment", filename=name)
            m.attach(part)
        return m.as_bytes()
    long_name = "Jahresabschluss der Gesellschaft für Datenverarbeitung " * 2 + "2026.pdf"
    named("mail, RFC 2231 name", policy_mail([("Rechnung März.pdf", faq)]),
          {"Rechnung März.pdf": faq})
    named("mail, RFC 2231 continuations", policy_mail([(long_name, faq)]), {long_name: faq})
    named("mail, --all, one name twice",
          mail("Three.", [("scan.pdf", "pdf", faq), ("scan.pdf", "pdf", data),
                          ("../lang.pdf", "pdf", lang)]),
          {"scan.pdf": faq, "scan (2).pdf": data, "lang.pdf": lang}, "--all")
    b64 = base64.b64encode(faq).decode()
    named("JSON by json.dumps", json.dumps({"fileName": "café.pdf", "mimeType": "application/pdf",
                                            "data": b64}).encode(), {"café.pdf": faq})
    named("JSON array, --all", json.dumps([{"name": "a.pdf", "content": b64},
                                           {"name": "b.pdf", "content": b64}]).encode(),
          {"a.pdf": faq, "b.pdf": faq}, "--all")
    element = ET.Element("attachment", {"filename": "Q&A <draft>.pdf"})
    element.text = b64
    named("XML by ElementTree", ET.tostring(element), {"Q&A _draft_.pdf": faq})

    def unnamed(what, content):
        """The source's one document, listed without a name."""
        r = run(work, "source", content, "--list")
        rows = [line.split() for line in r.stdout.decode().splitlines()]
        check(r.returncode == 0 and len(rows) == 1 and rows[0][-1] == "-", what, repr(rows))

    # MHTML as a browser saves a page: the PDF's part names it only by its Content-Location.
    def mhtml(location, content, policy):
        m = email.mime.multipart.MIMEMultipart("related", policy=policy)
        m["Snapshot-Content-Location"] = "https://example.org/reports/"
        page = email.mime.text.MIMEText('<embed src="report.pdf">', "html", policy=policy)
        page["Content-Location"] = "https://example.org/reports/index.html"
        m.attach(page)
        part = email.mime.application.MIMEApplication(content, "pdf", policy=policy)
        part["Content-Location"] = location
        m.attach(part)
        return m.as_bytes()
    named("MHTML, Content-Location", mhtml("https://example.org/reports/R%20FAQ.pdf?dl=1#p2",
                                           faq, email.policy.compat32), {"R FAQ.pdf": faq})
    named("MHTML, a file: URL", mhtml("file:///C:/Users/x/Documents/manual.pdf", faq,
                                      email.policy.compat32), {"manual.pdf": faq})
    # A long one, which the package writes as encoded words.
    named("MHTML, a long Content-Location",
          mhtml("https://example.org/reports/archive/2026/quarterly/"
                "Jahresbericht%20der%20Gesellschaft%202026.pdf?download=1", faq,
                email.policy.default), {"Jahresbericht der Gesellschaft 2026.pdf": faq})
    unnamed("MHTML, a directory's Content-Location",
            mhtml("https://example.org/reports/", faq, email.policy.compat32))

    # YAML written by hand: binary in the block form as YAML tools write it, and on one line.
    def block(text):
        return "".join("      %s\n" % text[i:i + 76] for i in range(0, len(text), 76))
    b64_data = base64.b64encode(data).decode()
    named("YAML, !!binary blocks, --all",
          ("attachments:\n  - title: Answers\n    R FAQ.pdf: !!binary |\n%s"
           "  - title: Data\n    \"R data €.pdf\": |\n%s" % (block(b64), block(b64_data)))
          .encode(), {"R FAQ.pdf": faq, "R data €.pdf": data}, "--all")
    named("YAML, one line", ("id: 4711\nscan.pdf: %s\nsize: %d\n" % (b64, len(faq))).encode(),
          {"scan.pdf": faq})
    unnamed("YAML, a key that names no file", ("id: 4711\ndata: %s\n" % b64).encode())
    named("UTF-16LE JSON", b"\xff\xfe" + json.dumps({"fileName": "wide.pdf", "data": b64})
          .encode("utf-16-le"), {"wide.pdf": faq})
    named("UTF-16LE JSON, a name not ASCII",
          b"\xff\xfe" + json.dumps({"fileName": "Übersicht €.pdf", "data": b64},
                                    ensure_ascii=False).encode("utf-16-le"),
          {"Übersicht €.pdf": faq})

    # A mail saved as UTF-16 by a Windows tool, its headers in UTF-8 as RFC 6532 allows.
    m = email.mime.multipart.MIMEMultipart(policy=email.policy.SMTPUTF8)
    part = email.mime.application.MIMEApplication(faq, "pdf", policy=email.policy.SMTPUTF8)
    part.add_header("Content-Disposition", "attachment", filename="Übersicht.pdf")
    m.attach(part)
    named("UTF-16BE mail, a name not ASCII", m.as_string().encode("utf-16"),
          {"Übersicht.pdf": faq})

    # Signatures that relays add after the part's Content-Disposition: 8 KiB and more of them.
    part = email.mime.application.MIMEApplication(faq, "pdf", policy=email.policy.default)
    part.add_header("Content-Disposition", "attachment", filename="signed.pdf")
    for i in range(12):
        part.add_header("ARC-Message-Signature" if i % 2 else "DKIM-Signature",
                        "i=1; a=rsa-sha256; d=example.org; s=relay; b=" +
                        base64.b64encode(bytes(range(256)) * 2).decode())
    m = email.mime.multipart.MIMEMultipart(policy=email.policy.default)
    m.attach(part)
    named("mail, 8 KiB of signatures after the name", m.as_bytes(), {"signed.pdf": faq})


def main():
    if not os.path.isdir(MANUALS):
        print("SKIP: needs the PDFs of the package r-doc-pdf")
        return 77
    faq, data, lang = pdf("R-FAQ.pdf"), pdf("R-data.pdf"), pdf("R-lang.pdf")
    postscript = b"%!PS-Adobe-3.0\n%%Pages: 1\n/Helvetica findfont 12 scalefont setfont\n" \
        b"72 720 moveto (Hello) show showpage\n%%EOF\n"
    with tempfile.TemporaryDirectory() as work:
        # A text part and one PDF, for each remainder of the Base64 letters ahead of it.
        remainders = {}
        for extra in range(16):
            m = mail("Please find the scan attached." + "x" * extra, [("scan.pdf", "pdf", faq)])
            ahead = m[:m.index(base64.b64encode(faq[:57]))]
            remainders.setdefault(len(B64_LETTERS.findall(ahead)) % 4, m)
        for r, m in sorted(remainders.items()):
            extract(work, "mail, %d letters over" % r, m, faq)
        # An unquoted file name just before the data: its letters join the document's stretch.
        m = mail("Scan.", [("scan.pdf", "pdf", faq)]).replace(b'filename="scan.pdf"',
                                                            b"filename=scan.pdf")
        extract(work, "mail with an unquoted file name before the data", m, faq)
        # Two PDFs: the first. A PDF and a PostScript file, which ends in %%EOF too.
        extract(work, "mail with two PDFs", mail("Two.", [("a.pdf", "pdf", faq),
                                                           ("b.pdf", "pdf", data)]), faq)
        extract(work, "mail with a PDF and a PostScript file",
                mail("Both.", [("a.pdf", "pdf", faq), ("b.ps", "postscript", postscript)]), faq)
        # A cut-off PDF, then a whole one: the whole one.
        extract(work, "mail with a cut-off PDF, then a whole one",
                mail("Oops.", [("cut.pdf", "pdf", lang[:len(lang) // 2]),
                               ("whole.pdf", "pdf", data)]), data)
        extract(work, "mail with only a cut-off PDF",
                mail("Oops.", [("cut.pdf", "pdf", lang[:len(lang) // 2])]), None)
        # The line break after the last trailer is the document's, whichever it is.
        body = faq[:faq.rindex(b"%%EOF") + 5]
        for name, eol in [("CR LF", b"\r\n"), ("LF", b"\n"), ("CR", b"\r"), ("nothing", b"")]:
            extract(work, "%%EOF then " + name, mail("Scan.", [("s.pdf", "pdf", body + eol)]),
                    body + eol)
        b64 = base64.b64encode(faq).decode()
        lines = "\r\n".join(b64[i:i + 76] for i in range(0, len(b64), 76))
        # JSON as .NET's serializer writes it ("+" escaped), and with escaped line breaks.
        extract(work, "JSON with \\u002B", ('{"name":"scan.pdf","content":"%s"}'
                                           % b64.replace("+", "\\u002B")).encode(), faq)
        extract(work, "JSON with \\r\\n escapes", ('{"content":"%s"}'
                                                  % lines.replace("\r\n", "\\r\\n")).encode(), faq)
        extract(work, "JSON with \\/ escapes", ('{"id":4711,"content":"%s"}'
                                               % b64.replace("/", "\\/")).encode(), faq)
        extract(work, "XML with &#13;", ('<?xml version="1.0"?><doc><name>scan.pdf</name>'
                                         '<data>%s</data></doc>'
                                         % lines.replace("\r\n", "&#13;\n")).encode(), faq)
        extract(work, "UTF-16LE with its mark", b"\xff\xfe" + lines.encode("utf-16-le"), faq)
        extract(work, "UTF-16BE without a mark", lines.encode("utf-16-be"), faq)
        urlsafe = base64.urlsafe_b64encode(faq).decode()
        extract(work, "URL-safe JSON", ('{"attachmentId":"ANGjdJ8","size":%d,"data":"%s"}'
                                        % (len(faq), urlsafe)).encode(), faq)

        # Every document, and the list of them.
        three = mail("Three.", [("a.pdf", "pdf", faq), ("b.pdf", "pdf", data),
                                ("c.pdf", "pdf", lang)])
        r = run(work, "three.eml", three, "--all")
        written = r.stdout.decode().splitlines()
        got = []
        for path in written:
            with open(path, "rb") as f:
                got.append(f.read())
        check(r.returncode == 0 and got == [faq, data, lang], "--all on three PDFs",
              "exit %d, %d files" % (r.returncode, len(got)))
        names = [os.path.basename(p) for p in written]
        check(len(names) == 3 and names[1] == names[0][:-4] + "2.pdf"
              and names[2] == names[0][:-4] + "3.pdf", "--all numbers the names", repr(names))
        r = run(work, "three.eml", three, "--list")
        rows = [line.split() for line in r.stdout.decode().splitlines()]
        offsets = [three.index(b"JVBERi0", three.index(b'filename="%s"' % n))
                   for n in (b"a.pdf", b"b.pdf", b"c.pdf")]
        check(r.returncode == 0 and rows == [[str(i + 1), str(len(d)), str(o), n.decode()]
                                             for i, (d, o, n) in enumerate(
                                                 zip((faq, data, lang), offsets,
                                                     (b"a.pdf", b"b.pdf", b"c.pdf")))],
              "--list on three PDFs", repr(rows))
        kept_names(work, faq, data, lang)
        r = run(work, "none.txt", b"no document here", "--list")
        check(r.returncode == 1 and r.stdout == b"", "--list without a document",
              "exit %d" % r.returncode)
    print("%d passed, %d failed" % (results["passed"], results["failed"]))
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
