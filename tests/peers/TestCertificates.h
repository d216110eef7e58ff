#pragma once
// The certificates of the FTPS tests, made afresh in a temporary folder by
// tls/make_certificates.py: a test authority, and server certificates that are right, for
// another name, expired and self-signed.

#include <string>

#include "peers/FtpPeers.h"
#include "support/TempFolder.h"

namespace peers {

class TestCertificates {
public:
    // Throws std::runtime_error when they cannot be made.
    TestCertificates();

    // "ca", "server", "othername", "expired" or "selfsigned".
    TlsIdentity identity(const std::string& name) const;
    // The certificate's SHA-256 fingerprint, "AB:CD:...".
    std::string fingerprint(const std::string& name) const;
    // The test authority's certificate: a store of one, for SSL_CERT_FILE.
    std::string authority() const { return folder_.file("ca.pem"); }

private:
    // vsftpd reads the files as root, whatever TMPDIR a test set.
    testsupport::TempFolder folder_{"/tmp"};
};

} // namespace peers
