// The peers that need this system's own means: vsftpd and Debian's ftp-proxy (run as root,
// with users and rights of their own).

#include "peers/FtpPeers.h"

#include <filesystem>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "peers/SocketAddresses.h"
#include "support/FileBytes.h"

namespace peers {

namespace {

namespace fs = std::filesystem;

const std::string kPeersDir = SENDER_PEERS_DIR;

bool accepting(const std::string& address, std::uint16_t port) {
    socklen_t length = 0;
    const sockaddr_storage target = addressOf(address, port, length);
    const int probe = ::socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&target), length) == 0;
    ::close(probe);
    return connected;
}

// Runs a program to its end within `seconds`; its exit status, or -1.
int runToEnd(const std::vector<std::string>& arguments, const std::string& logPath,
             double seconds) {
    PeerProcess process(arguments, logPath);
    return waitFor([&] { return !process.running(); }, seconds) ? process.exitStatus() : -1;
}

class Vsftpd : public FtpServer {
public:
    Vsftpd(const std::string& address, const std::optional<TlsIdentity>& tls) {
        if (::geteuid() != 0) {
            throw std::runtime_error("the vsftpd tests run as root (they add a local user)");
        }
        if (runToEnd({"/bin/bash", kPeersDir + "/vsftpd/setup.sh"}, folder_.file("setup.log"),
                     30.0) != 0) {
            throw std::runtime_error("vsftpd set-up failed: " +
                                     fileText(folder_.file("setup.log")));
        }
        // The sessions run as the local user: it must reach and own its folder.
        ::chmod(folder_.path().c_str(), 0755);
        fs::create_directory(home());
        const passwd* user = ::getpwnam(account_.user.c_str());
        if (!user || ::chown(home().c_str(), user->pw_uid, user->pw_gid) != 0) {
            throw std::runtime_error("cannot give the vsftpd user its folder");
        }
        const bool ipv6 = address.find(':') != std::string::npos;
        const std::string listen =
            ipv6 ? "-olisten_address6=" + address : "-olisten_address=" + address;
        // vsftpd refuses a configuration file that root does not own: use a copy of our own.
        const std::string configuration = folder_.file("vsftpd.conf");
        fs::copy_file(kPeersDir + "/vsftpd/vsftpd-test.conf", configuration);
        // vsftpd cannot take port 0: take a free one, and another when someone was faster.
        for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
            const std::uint16_t port = unusedPort(address);
            const std::string errors = folder_.file("vsftpd.err");
            std::vector<std::string> arguments{"/usr/sbin/vsftpd",
                                               configuration,
                                               ipv6 ? "-olisten=NO" : "-olisten=YES",
                                               ipv6 ? "-olisten_ipv6=YES" : "-olisten_ipv6=NO",
                                               listen,
                                               "-olisten_port=" + std::to_string(port),
                                               "-olocal_root=" + home(),
                                               "-ovsftpd_log_file=" + folder_.file("vsftpd.log")};
            if (tls) {
                // Log-ins and data in TLS are forced by default, and so is the data
                // connections' reuse of the control connection's session (require_ssl_reuse).
                arguments.insert(arguments.end(),
                                 {"-ossl_enable=YES", "-orsa_cert_file=" + tls->certificate,
                                  "-orsa_private_key_file=" + tls->key});
            }
            process_ = std::make_unique<PeerProcess>(arguments, errors);
            if (waitFor([&] { return accepting(address, port) || !process_->running(); }, 10.0) &&
                process_->running()) {
                port_ = port;
            }
        }
        if (port_ == 0) {
            throw std::runtime_error("vsftpd did not start: " +
                                     fileText(folder_.file("vsftpd.err")));
        }
    }
    std::uint16_t port() const override { return port_; }
    const Account& account() const override { return account_; }
    std::string home() const override { return folder_.file("home"); }
    const char* name() const override { return "vsftpd"; }

private:
    // The sessions run as the local user, who must reach the folder whatever TMPDIR a test set.
    testsupport::TempFolder folder_{"/tmp"};
    Account account_{"ftptest", "secret-vs-1"};
    std::unique_ptr<PeerProcess> process_;
    std::uint16_t port_ = 0;
};

} // namespace

std::unique_ptr<FtpServer> startVsftpd(const std::string& address,
                                       const std::optional<TlsIdentity>& tls) {
    return std::make_unique<Vsftpd>(address, tls);
}

UserAtHostProxy::UserAtHostProxy() {
    if (::geteuid() != 0) {
        throw std::runtime_error("ftp-proxy runs as root (it gives up its rights to nobody)");
    }
    // The proxy re-creates its log as nobody: the folders must let it reach and write there.
    ::chmod(folder_.path().c_str(), 0755);
    const std::string logFolder = folder_.file("log");
    fs::create_directory(logFolder);
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::chown(logFolder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        throw std::runtime_error("cannot give ftp-proxy its log folder");
    }
    const std::string configuration = folder_.file("ftp-proxy.conf");
    // ftp-proxy cannot take port 0: take a free one, and another when someone was faster.
    for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
        const std::uint16_t port = unusedPort("127.0.0.1");
        testsupport::writeBytes(configuration,
                                "[-Global-]\nListen 127.0.0.1\nPort " + std::to_string(port) +
                                    "\nDestinationAddress 127.0.0.1\nAllowMagicUser yes\n"
                                    "User nobody\nGroup nogroup\nLogDestination " +
                                    logFolder + "/ftp-proxy.log\nLogLevel INF\nPidFile " +
                                    folder_.file("pid") + "\nTimeOut 120\n");
        // -d: stay in front; -n: do not detach.
        process_ = std::make_unique<PeerProcess>(
            std::vector<std::string>{"/usr/sbin/ftp-proxy", "-d", "-n", "-f", configuration},
            folder_.file("ftp-proxy.out"));
        if (waitFor([&] { return accepting("127.0.0.1", port) || !process_->running(); }, 10.0) &&
            process_->running()) {
            port_ = port;
        }
    }
    if (port_ == 0) {
        throw std::runtime_error("ftp-proxy did not start: " +
                                 fileText(folder_.file("ftp-proxy.out")));
    }
}

std::string UserAtHostProxy::log() const {
    return fileText(folder_.file("log") + "/ftp-proxy.log");
}

} // namespace peers
