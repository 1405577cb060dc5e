#!/usr/bin/env python3
"""Sources that hold a PDF as Base64 text inside other Base64 text, built the way mail APIs,
mail servers, mail programs, S/MIME signers and webhooks build them: Python's email and json
packages, and the CMS writer beside this file. Each source comes with the documents it holds
(in the order of the source, where the outermost Base64 text holding each begins, the name its
own layer writes before it) and with a reading of its own layers by Python, to check the builder.

usage: nested_sources.py DIR   writes each source into DIR, and its documents beside it"""
import base64
import email.message
import email.parser
import email.policy
import json
import os
import random
import sys
import zlib
from dataclasses import dataclass, field
from typing import Callable, List, Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cms  # noqa: E402

CRLF = email.policy.default.clone(linesep="\r\n")


@dataclass
class Document:
    pdf: bytes
    offset: int  # where the outermost Base64 text that holds it begins in the source
    name: Optional[str]  # what -n gives it, None for the time-stamped name


@dataclass
class Source:
    label: str
    file: str
    content: bytes
    documents: List[Document]
    # The (name, PDF) pairs that Python's own reading of the layers finds, in order.
    unwrap: Callable[[bytes], list] = field(repr=False)
    # Deeper than the layers that are looked into: b64pdf-cli finds none of its documents.
    too_deep: bool = False


def make_pdf(text, filler=0):
    """A one-page PDF whose page says `text`, its content stream compressed, with its xref;
    `filler` bytes of binary data in a stream of their own make it larger."""
    stream = zlib.compress(b"BT /F1 18 Tf 72 720 Td (%s) Tj ET" % text.encode())
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d /Filter /FlateDecode >>\nstream\n%s\nendstream"
               % (len(stream), stream),
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    if filler:
        data = random.Random(text).randbytes(filler)
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data))
    out = bytearray(b"%%PDF-1.4\n%%\xe2\xe3\xcf\xd3\n%% %s\n" % text.encode())
    places = []
    for number, body in enumerate(objects, 1):
        places.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % p for p in places)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return bytes(out)


def mail(subject, attachments, policy=email.policy.default, headers=True):
    """A mail (or, without headers, a bare MIME entity): a text part, then each (name, bytes) as
    a Base64 attachment, application/pdf or, for a saved mail, application/octet-stream."""
    m = email.message.EmailMessage(policy=policy)
    if headers:
        m["From"] = "office@example.org"
        m["To"] = "accounts@example.com"
        m["Subject"] = subject
        m["Date"] = "Wed, 16 Dec 2026 09:05:03 +0000"
    m.set_content("Please find %s attached.\n" % subject)
    for name, data in attachments:
        subtype = "pdf" if name.endswith(".pdf") else "octet-stream"
        m.add_attachment(data, maintype="application", subtype=subtype, filename=name)
    m.set_boundary("=_%s_%d" % (subject.replace(" ", "_"), len(attachments)))
    data = m.as_bytes()
    return data if headers else data[data.index(b"Content-Type"):]


def at(content, text):
    """Where `text`, the Base64 text of an outermost layer, begins in `content` (once only)."""
    head = text[:76]
    assert content.count(head) == 1, "the Base64 text is not in the source once"
    return content.index(head)


def b64(data):
    return base64.b64encode(data).decode()


def pdfs_in_mail(raw):
    """The (name, PDF) pairs of a mail, read down through saved mails and signed content."""
    found = []
    for part in email.parser.BytesParser(policy=email.policy.default).parsebytes(raw).walk():
        kind = part.get_content_type()
        if kind == "message/rfc822" and part["Content-Transfer-Encoding"] == "base64":
            # The parser reads the Base64 text as the body of a mail without headers.
            found += pdfs_in_mail(base64.b64decode(part.get_payload(0).get_payload()))
        elif kind == "application/pkcs7-mime":
            content, pieces = cms.signed_content(part.get_payload(decode=True))
            assert len(pieces) == 1 or (set(pieces[:-1]) == {cms.PIECE}
                                        and 0 < pieces[-1] <= cms.PIECE)
            found += pdfs_in_mail(content)
        elif (part.get_filename() or "").endswith(".eml"):
            found += pdfs_in_mail(part.get_payload(decode=True))
        elif kind == "application/pdf":
            found.append((part.get_filename(), part.get_payload(decode=True)))
    return found


def raw_message(label, inner, pdfs):
    """A mail API's message in raw form: the whole mail as URL-safe Base64, last."""
    raw = base64.urlsafe_b64encode(inner).decode()
    content = json.dumps({"id": "18c2f0e4a1b2c3d4", "threadId": "18c2f0e4a1b2c3d4",
                          "labelIds": ["INBOX"], "snippet": "Please find the invoice",
                          "sizeEstimate": len(inner), "raw": raw}).encode()
    return Source(label, "message.json", content,
                  [Document(p, at(content, raw.encode()), n) for n, p in pdfs],
                  lambda c: pdfs_in_mail(base64.urlsafe_b64decode(json.loads(c)["raw"])))


def soap_answer(pdf):
    inner = mail("the contract", [("contract-soap.pdf", pdf)])
    text = b64(inner)
    content = (
        '<?xml version="1.0" encoding="utf-8"?>\r\n'
        '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
        '<m:GetItemResponse xmlns:m="http://schemas.microsoft.com/exchange/services/2006/'
        'messages" xmlns:t="http://schemas.microsoft.com/exchange/services/2006/types">'
        '<m:ResponseMessages><m:GetItemResponseMessage ResponseClass="Success">'
        '<m:ResponseCode>NoError</m:ResponseCode><m:Items><t:Message>'
        '<t:MimeContent CharacterSet="UTF-8">%s</t:MimeContent>'
        '<t:ItemId Id="AAMkADk0NzQ1" ChangeKey="CQAAABYAAAA"/></t:Message></m:Items>'
        '</m:GetItemResponseMessage></m:ResponseMessages></m:GetItemResponse>'
        '</s:Body></s:Envelope>\r\n' % text).encode()

    def unwrap(c):
        start = c.index(b'CharacterSet="UTF-8">') + len(b'CharacterSet="UTF-8">')
        return pdfs_in_mail(base64.b64decode(c[start:c.index(b"</t:MimeContent>")]))
    return Source("SOAP answer with the whole mail as MimeContent", "answer.xml", content,
                  [Document(pdf, at(content, text.encode()), "contract-soap.pdf")], unwrap)


def in_mail(label, file, attachments, documents):
    """A mail whose attachments are given; `documents` as (PDF, the attachment's data that
    holds it, its name)."""
    content = mail("scans", attachments)
    return Source(label, file, content,
                  [Document(p, at(content, b64(holder).encode()), n) for p, holder, n in documents],
                  pdfs_in_mail)


def rfc822_base64(pdf):
    inner = mail("the report", [("report-rfc822.pdf", pdf)])
    part = email.message.EmailMessage()
    part["Content-Type"] = "message/rfc822"
    part["Content-Disposition"] = 'attachment; filename="report.eml"'
    part["Content-Transfer-Encoding"] = "base64"
    text = b64(inner)
    part.set_payload("".join(text[i:i + 76] + "\n" for i in range(0, len(text), 76)))
    m = email.message.EmailMessage()
    m["From"] = "gateway@example.org"
    m["Subject"] = "Fwd: the report"
    m.set_content("Forwarded by the gateway.\n")
    m.make_mixed()
    m.attach(part)
    m.set_boundary("=_gateway")
    content = m.as_bytes()
    return Source("message/rfc822 part in Base64", "gateway.eml", content,
                  [Document(pdf, at(content, text.encode()), "report-rfc822.pdf")], pdfs_in_mail)


def signed(pdf, streamed):
    entity = mail("the signed offer", [("offer-%s.pdf" % ("streamed" if streamed else "signed"),
                                        pdf)], CRLF, headers=False)
    der = cms.signed_data(entity, streamed)
    m = email.message.EmailMessage(policy=CRLF)
    m["From"] = "sales@example.org"
    m["Subject"] = "Signed offer"
    m.set_content(der, maintype="application", subtype="pkcs7-mime",
                  params={"smime-type": "signed-data", "name": "smime.p7m"},
                  disposition="attachment", filename="smime.p7m")
    content = m.as_bytes()
    label = "S/MIME signed-data, " + ("1000-byte pieces of indefinite length" if streamed
                                      else "one definite OCTET STRING")
    name = pdfs_in_mail(entity)[0][0]
    return Source(label, "signed.eml", content, [Document(pdf, at(content, b64(der).encode()),
                                                          name)], pdfs_in_mail)


def webhook(pdf):
    answer = json.dumps({"document": {"name": "x.pdf", "content": b64(pdf)}})
    payload = b64(answer.encode())
    content = json.dumps({"event": "document.completed", "id": "evt_1Nq2",
                          "payload": payload}).encode()

    def unwrap(c):
        document = json.loads(base64.b64decode(json.loads(c)["payload"]))["document"]
        return [(document["name"], base64.b64decode(document["content"]))]
    return Source("webhook with a Base64 API answer", "webhook.json", content,
                  [Document(pdf, at(content, payload.encode()), "x.pdf")], unwrap)


def encoded_times(pdf, times, too_deep=False):
    content = pdf
    for _ in range(times):
        content = base64.b64encode(content)

    def unwrap(c):
        for _ in range(times):
            c = base64.b64decode(c)
        return [(None, c)]
    return Source("a PDF Base64-encoded %d times" % times, "layers.b64", content,
                  [Document(pdf, 0, None)], unwrap, too_deep)


def sources():
    """Every source with its documents."""
    pdf = {n: make_pdf("Nested source: " + n) for n in
           ("raw", "soap", "eml", "rfc822", "webhook", "three", "raw-eml", "four", "first",
            "second", "third")}
    # Signed content large enough for many pieces of a streamed signature.
    pdf.update({n: make_pdf("Nested source: " + n, 6000) for n in ("signed", "streamed")})
    # Big enough that the innermost Base64 text is long, small enough for 40 layers.
    tiny = b"%PDF-1.0\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n" \
           b"% a PDF of one object\n%%EOF\n"

    raw_mail = mail("the invoice", [("invoice-raw.pdf", pdf["raw"])])
    forwarded = mail("the invoice", [("invoice-forwarded.pdf", pdf["eml"])])
    innermost = mail("the deep invoice", [("invoice-deep.pdf", pdf["three"])])
    middle = mail("a forwarded invoice", [("invoice.eml", innermost)])
    forwarded_raw = mail("a forwarded invoice", [
        ("original.eml", mail("the invoice", [("invoice-raw-eml.pdf", pdf["raw-eml"])]))])
    deepest = mail("the deepest invoice", [("invoice-four.pdf", pdf["four"])])
    three_deep = mail("a forwarded deep invoice", [
        ("forwarded.eml", mail("a forwarded invoice", [("invoice.eml", deepest)]))])
    second = mail("the second", [("second.pdf", pdf["second"])])
    return [
        raw_message("mail API raw message", raw_mail, [("invoice-raw.pdf", pdf["raw"])]),
        soap_answer(pdf["soap"]),
        in_mail("mail with a saved mail attached", "forward.eml", [("original.eml", forwarded)],
                [(pdf["eml"], forwarded, "invoice-forwarded.pdf")]),
        rfc822_base64(pdf["rfc822"]),
        signed(pdf["signed"], False),
        signed(pdf["streamed"], True),
        webhook(pdf["webhook"]),
        in_mail("three layers of saved mails", "three.eml", [("forwarded.eml", middle)],
                [(pdf["three"], middle, "invoice-deep.pdf")]),
        raw_message("raw message of a mail with a saved mail attached", forwarded_raw,
                    [("invoice-raw-eml.pdf", pdf["raw-eml"])]),
        raw_message("four layers: raw message of saved mails", three_deep,
                    [("invoice-four.pdf", pdf["four"])]),
        in_mail("PDF, saved mail with a PDF, PDF", "all.eml",
                [("first.pdf", pdf["first"]), ("attached.eml", second),
                 ("third.pdf", pdf["third"])],
                [(pdf["first"], pdf["first"], "first.pdf"), (pdf["second"], second, "second.pdf"),
                 (pdf["third"], pdf["third"], "third.pdf")]),
        encoded_times(tiny, 8),
        encoded_times(tiny, 40, too_deep=True),
    ]


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    for number, source in enumerate(sources(), 1):
        stem = os.path.join(sys.argv[1], "%02d-%s" % (number, source.file))
        with open(stem, "wb") as f:
            f.write(source.content)
        for i, document in enumerate(source.documents, 1):
            with open("%s.%d.pdf" % (stem, i), "wb") as f:
                f.write(document.pdf)
        print("%s: %s, %d documents" % (stem, source.label, len(source.documents)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
