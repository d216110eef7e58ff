#pragma once
// GnuPG homes for the tests, and the public demo key pair of tests/fixtures/demo-key in them as a
// deployment has it: the sender's home holds the public key with ultimate owner trust, so that
// gpg encrypts for it without a question; the recipient's holds the secret key.

#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace testsupport {

// An empty GNUPGHOME (a fresh folder of mode 0700); its gpg-agent is stopped and the folder
// removed at the end.
class GnupgHome {
public:
    GnupgHome() = default;
    ~GnupgHome();
    GnupgHome(const GnupgHome&) = delete;
    GnupgHome& operator=(const GnupgHome&) = delete;

    const std::string& path() const { return folder_.path(); }

    // Runs gpg with this home and a time limit of a minute; its exit code, or -1.
    int gpg(const std::vector<std::string>& arguments) const;

private:
    TempFolder folder_;
};

class DemoKeyring {
public:
    // Imports the keys; throws std::runtime_error when gpg refuses.
    DemoKeyring();

    // The sender's GNUPGHOME: what the program encrypts with.
    const std::string& senderHome() const { return sender_.path(); }

    // Decrypts `encrypted` into `plain` with the recipient's secret key; true when gpg succeeded.
    bool decrypt(const std::string& encrypted, const std::string& plain) const;

    // The demo key's 8-digit id, as the fixtures hold it.
    static std::string keyId();

private:
    GnupgHome sender_;
    GnupgHome recipient_;
};

} // namespace testsupport
