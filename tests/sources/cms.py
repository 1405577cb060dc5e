"""A CMS SignedData structure (RFC 5652) around signed content, written byte by byte in DER, and
in the BER that streaming signers write: indefinite lengths, the content in 1000-byte pieces.
The certificate and the signature are bytes of the right shape, not real ones. A small BER
reader takes the content back out, to check the writer."""
import random

SIGNED_DATA = "1.2.840.113549.1.7.2"
DATA = "1.2.840.113549.1.7.1"
SHA256 = "2.16.840.1.101.3.4.2.1"
SHA256_RSA = "1.2.840.113549.1.1.11"
PIECE = 1000


def length(n):
    if n < 0x80:
        return bytes([n])
    digits = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(digits)]) + digits


def tlv(tag, *content):
    body = b"".join(content)
    return bytes([tag]) + length(len(body)) + body


def indefinite(tag, *content):
    return bytes([tag, 0x80]) + b"".join(content) + b"\0\0"


def oid(dotted):
    numbers = [int(n) for n in dotted.split(".")]
    out = bytearray()
    for n in [40 * numbers[0] + numbers[1]] + numbers[2:]:
        digits = [n & 0x7F]
        while n > 0x7F:
            n >>= 7
            digits.append(0x80 | (n & 0x7F))
        out += bytes(reversed(digits))
    return tlv(0x06, bytes(out))


def algorithm(dotted):
    return tlv(0x30, oid(dotted), b"\x05\x00")


def after_content(rng):
    """certificates [0] and signerInfos: one certificate and one signer, their bytes made up."""
    name = tlv(0x30, tlv(0x31, tlv(0x30, oid("2.5.4.3"), tlv(0x0C, b"Example Signer"))))
    serial = tlv(0x02, b"\x01" + rng.randbytes(15))
    key = tlv(0x30, algorithm("1.2.840.113549.1.1.1"), tlv(0x03, b"\0" + rng.randbytes(270)))
    tbs = tlv(0x30, tlv(0xA0, tlv(0x02, b"\x02")), serial, algorithm(SHA256_RSA), name,
              tlv(0x30, tlv(0x17, b"260101000000Z"), tlv(0x17, b"270101000000Z")), name, key)
    certificate = tlv(0x30, tbs, algorithm(SHA256_RSA), tlv(0x03, b"\0" + rng.randbytes(256)))
    attributes = tlv(0xA0, tlv(0x30, oid("1.2.840.113549.1.9.4"),
                               tlv(0x31, tlv(0x04, rng.randbytes(32)))))
    signer = tlv(0x30, tlv(0x02, b"\x01"), tlv(0x30, name, serial), algorithm(SHA256),
                 attributes, algorithm(SHA256_RSA), tlv(0x04, rng.randbytes(256)))
    return tlv(0xA0, certificate) + tlv(0x31, signer)


def signed_data(content, streamed, seed=1):
    """ContentInfo(signedData) holding `content`: in one OCTET STRING of definite length, or
    (streamed) every length indefinite and the content a constructed OCTET STRING of pieces."""
    rng = random.Random(seed)
    head = tlv(0x02, b"\x01") + tlv(0x31, algorithm(SHA256))
    if not streamed:
        encap = tlv(0x30, oid(DATA), tlv(0xA0, tlv(0x04, content)))
        body = tlv(0x30, head, encap, after_content(rng))
        return tlv(0x30, oid(SIGNED_DATA), tlv(0xA0, body))
    pieces = [tlv(0x04, content[i:i + PIECE]) for i in range(0, len(content), PIECE)]
    encap = indefinite(0x30, oid(DATA), indefinite(0xA0, indefinite(0x24, *pieces)))
    body = indefinite(0x30, head, encap, after_content(rng))
    return indefinite(0x30, oid(SIGNED_DATA), indefinite(0xA0, body))


def read(ber, i=0):
    """The element at `i`: (tag, bytes of a primitive or list of the elements inside, end)."""
    tag, first = ber[i], ber[i + 1]
    i += 2
    if first == 0x80:
        children = []
        while ber[i:i + 2] != b"\0\0":
            child = read(ber, i)
            children.append(child)
            i = child[2]
        return tag, children, i + 2
    size = first
    if first & 0x80:
        size = int.from_bytes(ber[i:i + (first & 0x7F)], "big")
        i += first & 0x7F
    end = i + size
    if not tag & 0x20:
        return tag, ber[i:end], end
    children = []
    while i < end:
        children.append(read(ber, i))
        i = children[-1][2]
    return tag, children, end


def octets(element):
    tag, value, _ = element
    return value if tag == 0x04 else b"".join(octets(child) for child in value)


def signed_content(ber):
    """The content of a ContentInfo(signedData), and the sizes of the pieces it came in."""
    tag, (kind, explicit), end = read(ber)
    assert tag == 0x30 and kind[1] == oid(SIGNED_DATA)[2:] and end == len(ber)
    encap = explicit[1][0][1][2]
    econtent = encap[1][1][1][0]
    pieces = [econtent] if econtent[0] == 0x04 else econtent[1]
    return octets(econtent), [len(p[1]) for p in pieces]
