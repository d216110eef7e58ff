/*
 * Runs gpg and gpgconf through /usr/bin/env with GNUPGHOME set, each under a one-minute limit. The
 * keyring's constructor imports the public key into the sender's home and gives it ultimate owner
 * trust from the fixture's fingerprint, then imports the secret key into the recipient's home,
 * which decrypt uses later. A home's destructor stops its agents before its folder member is
 * destroyed.
 */
#include "support/DemoKeyring.h"

#include <chrono>
#include <stdexcept>

#include "platform/Process.h"
#include "support/FileBytes.h"

namespace testsupport {
namespace {

std::string fixture(const std::string& name) {
    return std::string(SENDER_FIXTURES_DIR) + "/demo-key/" + name;
}

std::string firstLine(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\n'));
}

// Runs `program` with GNUPGHOME set to `home`, for at most a minute: its exit code, or -1 when it
// could not be started or had to be ended.
int runWithHome(const std::string& home, const char* program,
                const std::vector<std::string>& arguments) {
    // env sets the variable only for the program it starts, so this process's own environment
    // stays unchanged.
    std::vector<Text> command = {"GNUPGHOME=" + home, program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return platform::runChild("/usr/bin/env", command, std::chrono::minutes(1)).exitCode;
}

void mustRun(const GnupgHome& home, const std::vector<std::string>& arguments) {
    if (home.gpg(arguments) != 0) {
        throw std::runtime_error("gpg refused to set up the demo keyring in " + home.path());
    }
}

} // namespace

GnupgHome::~GnupgHome() {
    runWithHome(path(), "gpgconf", {"--kill", "all"});
}

int GnupgHome::gpg(const std::vector<std::string>& arguments) const {
    return runWithHome(path(), "gpg", arguments);
}

DemoKeyring::DemoKeyring() {
    mustRun(sender_, {"--batch", "--quiet", "--import", fixture("public.asc")});
    const std::string trust = fixture("fingerprint");
    const std::string ownerTrust = sender_.path() + "/ownertrust.txt";
    // An owner-trust line has the form fingerprint:level:, where 6 means ultimate trust. firstLine
    // drops the fixture's trailing newline before that suffix is added.
    writeBytes(ownerTrust, firstLine(readBytes(trust)) + ":6:\n");
    mustRun(sender_, {"--batch", "--quiet", "--import-ownertrust", ownerTrust});
    mustRun(recipient_, {"--batch", "--quiet", "--import", fixture("secret.asc")});
}

bool DemoKeyring::decrypt(const std::string& encrypted, const std::string& plain) const {
    return recipient_.gpg(
               {"--batch", "--quiet", "--yes", "--output", plain, "--decrypt", encrypted}) == 0;
}

std::string DemoKeyring::keyId() {
    return firstLine(readBytes(fixture("keyid")));
}

} // namespace testsupport
