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

// One set of certificates for all the tests of a process.
const TestCertificates& sharedCertificates();

// The system's authorities with a test authority: OpenSSL's default file of authorities is
// replaced by `store` (SSL_CERT_FILE) for as long as the object lives; the default folder stays.
class TrustedTestAuthority {
public:
    explicit TrustedTestAuthority(const std::string& store);
    ~TrustedTestAuthority();
    TrustedTestAuthority(const TrustedTestAuthority&) = delete;
    TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;
};

} // namespace peers
