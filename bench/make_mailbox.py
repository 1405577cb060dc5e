#!/usr/bin/env python3
"""A mailbox for the benchmark of --all: COUNT mails, each a text part and one PDF attachment of
incompressible bytes, together about SIZE_MIB MiB of text.

usage: make_mailbox.py COUNT SIZE_MIB FILE"""
import email.mime.application
import email.mime.multipart
import email.mime.text
import email.policy
import os
import sys


def main():
    count, size_mib, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    # Base64 takes 4/3 of the bytes and the line breaks another 2/76.
    body = size_mib * 2**20 * 3 // 4 * 76 // 78 // count - 2000
    with open(path, "wb") as f:
        for i in range(count):
            m = email.mime.multipart.MIMEMultipart()
            m["Subject"] = "Scan %d" % i
            m.attach(email.mime.text.MIMEText("Please find scan %d attached.\n" % i))
            pdf = b"%PDF-1.7\n" + os.urandom(body).replace(b"%", b"x") + b"\n%%EOF\n"
            part = email.mime.application.MIMEApplication(pdf, "pdf")
            part.add_header("Content-Disposition", "attachment", filename="scan%d.pdf" % i)
            # Most mailers write the transfer encoding last, so that the word "base64" stands in
            # the stretch of the data.
            encoding = part["Content-Transfer-Encoding"]
            del part["Content-Transfer-Encoding"]
            part["Content-Transfer-Encoding"] = encoding
            m.attach(part)
            f.write(b"From office@example.org Mon Dec 14 09:00:00 2026\n")
            f.write(m.as_bytes(policy=email.policy.SMTP) + b"\r\n")


if __name__ == "__main__":
    main()
