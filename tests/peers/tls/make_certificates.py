#!/usr/bin/python3
"""Certificates for the FTPS tests, made afresh by every test that needs them.

usage: make_certificates.py FOLDER

Writes into FOLDER, each certificate as NAME.pem with its key NAME.key and its SHA-256
fingerprint as NAME.sha256 ("AB:CD:..."):

  ca          a test authority (the tests put it in a private store that OpenSSL is pointed at)
  server      by the authority, for localhost, 127.0.0.1 and ::1, valid now
  othername   by the authority, valid now, but for other.example only
  expired     by the authority, for the right names, expired a month ago
  selfsigned  by itself, for the right names, valid now
"""
import datetime
import ipaddress
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

folder = sys.argv[1]
now = datetime.datetime.now(datetime.timezone.utc)
day = datetime.timedelta(days=1)
right_names = [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
               x509.IPAddress(ipaddress.ip_address("::1"))]


def name(common):
    return x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "DALOMA tests"),
                      x509.NameAttribute(NameOID.COMMON_NAME, common)])


def write(stem, certificate, key):
    with open(os.path.join(folder, stem + ".pem"), "wb") as out:
        out.write(certificate.public_bytes(serialization.Encoding.PEM))
    with open(os.path.join(folder, stem + ".key"), "wb") as out:
        out.write(key.private_bytes(serialization.Encoding.PEM,
                                    serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption()))
    digest = certificate.fingerprint(hashes.SHA256())
    with open(os.path.join(folder, stem + ".sha256"), "w") as out:
        out.write(":".join("%02X" % b for b in digest))


def make(stem, common, names, issuer, issuer_key, start, end, authority=False):
    key = ec.generate_private_key(ec.SECP256R1())
    builder = (x509.CertificateBuilder()
               .subject_name(name(common))
               .issuer_name(issuer or name(common))
               .public_key(key.public_key())
               .serial_number(x509.random_serial_number())
               .not_valid_before(start)
               .not_valid_after(end)
               .add_extension(x509.BasicConstraints(ca=authority, path_length=None), True))
    if names:
        builder = builder.add_extension(x509.SubjectAlternativeName(names), False)
    if authority:
        builder = builder.add_extension(
            x509.KeyUsage(digital_signature=True, content_commitment=False,
                          key_encipherment=False, data_encipherment=False, key_agreement=False,
                          key_cert_sign=True, crl_sign=True, encipher_only=False,
                          decipher_only=False), True)
    certificate = builder.sign(issuer_key or key, hashes.SHA256())
    write(stem, certificate, key)
    return certificate, key


ca, ca_key = make("ca", "DALOMA test authority", None, None, None, now - day, now + 30 * day,
                  authority=True)
make("server", "localhost", right_names, ca.subject, ca_key, now - day, now + 30 * day)
make("othername", "other.example", [x509.DNSName("other.example")], ca.subject, ca_key,
     now - day, now + 30 * day)
make("expired", "localhost", right_names, ca.subject, ca_key, now - 60 * day, now - 30 * day)
make("selfsigned", "localhost", right_names, None, None, now - day, now + 30 * day)
