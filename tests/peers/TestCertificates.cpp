/*
 * Makes the FTPS certificates by running make_certificates.py into a folder under /tmp and waiting
 * for it to end, then hands out the paths of the files it wrote by name. sharedCertificates()
 * makes them once per process. TrustedTestAuthority points SSL_CERT_FILE at a store while it lives
 * and does nothing on Windows.
 */
#include "peers/TestCertificates.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

#include "peers/PeerProcess.h"

namespace peers {

TestCertificates::TestCertificates() {
#ifndef _WIN32
    ::chmod(folder_.path().c_str(), 0755); // vsftpd's sessions read them as another user
#endif
    PeerProcess maker(
        {kPython, std::string(SENDER_PEERS_DIR) + "/tls/make_certificates.py", folder_.path()},
        folder_.file("make.log"));
    // Waits up to 60 s; a maker still running or ending with a nonzero status throws with its log,
    // and the maker is stopped by its destructor as the throw unwinds.
    if (!waitFor([&] { return !maker.running(); }, 60.0) || maker.exitStatus() != 0) {
        throw std::runtime_error("the test certificates were not made: " +
                                 fileText(folder_.file("make.log")));
    }
}

TlsIdentity TestCertificates::identity(const std::string& name) const {
    return {folder_.file(name + ".pem"), folder_.file(name + ".key")};
}

std::string TestCertificates::fingerprint(const std::string& name) const {
    return fileText(folder_.file(name + ".sha256"));
}

const TestCertificates& sharedCertificates() {
    // A function-local static is made on the first call, with its initialisation thread-safe; a
    // throw leaves it unmade, so the next call tries again.
    static const TestCertificates made;
    return made;
}

#ifdef _WIN32
// A Windows test has no TLS to give the authority to (its FTPS tests skip).
TrustedTestAuthority::TrustedTestAuthority(const std::string&) {}
TrustedTestAuthority::~TrustedTestAuthority() = default;
#else
TrustedTestAuthority::TrustedTestAuthority(const std::string& store) {
    ::setenv("SSL_CERT_FILE", store.c_str(), 1);
}

TrustedTestAuthority::~TrustedTestAuthority() {
    ::unsetenv("SSL_CERT_FILE");
}
#endif

} // namespace peers
