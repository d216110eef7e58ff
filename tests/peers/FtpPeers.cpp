#include "peers/FtpPeers.h"

#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <regex>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "peers/LoopbackSockets.h"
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

class Pyftpdlib : public FtpServer {
public:
    explicit Pyftpdlib(const std::string& address) {
        fs::create_directory(home());
        const std::string log = folder_.file("server.log");
        process_ = std::make_unique<PeerProcess>(
            std::vector<std::string>{kPython, "-m", "pyftpdlib", "-i", address, "-p", "0", "-w",
                                     "-d", home(), "-u", account_.user, "-P", account_.password},
            log);
        // pyftpdlib logs ">>> starting FTP server on ADDRESS:PORT, pid=N <<<".
        const std::regex started(R"(starting FTP server on .*:(\d+), pid)");
        std::smatch match;
        const bool up = waitFor(
            [&] {
                const std::string text = fileText(log);
                if (std::regex_search(text, match, started)) {
                    port_ = static_cast<std::uint16_t>(std::stoi(match[1]));
                    return true;
                }
                return !process_->running();
            },
            10.0);
        if (!up || port_ == 0) {
            throw std::runtime_error("pyftpdlib did not start: " + fileText(log));
        }
    }
    std::uint16_t port() const override { return port_; }
    const Account& account() const override { return account_; }
    std::string home() const override { return folder_.file("home"); }
    const char* name() const override { return "pyftpdlib"; }

private:
    testsupport::TempFolder folder_;
    Account account_{"tester", "secret-py-1"};
    std::unique_ptr<PeerProcess> process_;
    std::uint16_t port_ = 0;
};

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

class QuirkyPyftpdlib : public FtpServer {
public:
    QuirkyPyftpdlib(const std::string& address, const Quirks& quirks) {
        account_.password = quirks.password;
        fs::create_directory(home());
        const std::string portFile = folder_.file("port");
        std::vector<std::string> arguments{kPython,
                                           kPeersDir + "/pyftpd_quirks.py",
                                           address,
                                           portFile,
                                           home(),
                                           account_.user,
                                           account_.password,
                                           "--perm",
                                           quirks.permissions,
                                           "--stall-seconds",
                                           std::to_string(quirks.stallSeconds)};
        const std::pair<bool, const char*> flags[] = {
            {quirks.noSize, "--no-size"},
            {quirks.noOverwrite, "--no-overwrite"},
            {quirks.noQuitReply, "--no-quit-reply"},
        };
        for (const auto& [on, flag] : flags) {
            if (on) {
                arguments.emplace_back(flag);
            }
        }
        if (quirks.stallAfter != 0) {
            arguments.insert(arguments.end(), {"--stall-after", std::to_string(quirks.stallAfter)});
        }
        if (quirks.tls) {
            arguments.insert(arguments.end(), {"--tls", quirks.tls->certificate, quirks.tls->key});
        }
        if (quirks.dataTls) {
            arguments.insert(arguments.end(),
                             {"--data-tls", quirks.dataTls->certificate, quirks.dataTls->key});
        }
        if (quirks.resetAfter != 0) {
            arguments.insert(arguments.end(), {"--reset-after", std::to_string(quirks.resetAfter)});
        }
        if (quirks.readLimit != 0) {
            arguments.insert(arguments.end(), {"--read-limit", std::to_string(quirks.readLimit)});
        }
        process_ = std::make_unique<PeerProcess>(arguments, folder_.file("server.log"));
        if (!waitFor([&] { return !fileText(portFile).empty() || !process_->running(); }, 10.0) ||
            fileText(portFile).empty()) {
            throw std::runtime_error("pyftpd_quirks.py did not start: " +
                                     fileText(folder_.file("server.log")));
        }
        port_ = static_cast<std::uint16_t>(std::stoi(fileText(portFile)));
    }
    std::uint16_t port() const override { return port_; }
    const Account& account() const override { return account_; }
    std::string home() const override { return folder_.file("home"); }
    const char* name() const override { return "pyftpdlib with quirks"; }

private:
    testsupport::TempFolder folder_;
    Account account_{"tester", ""};
    std::unique_ptr<PeerProcess> process_;
    std::uint16_t port_ = 0;
};

} // namespace

std::unique_ptr<FtpServer> startServer(ServerKind kind, const std::string& address,
                                       const std::optional<TlsIdentity>& tls) {
    if (kind == ServerKind::Vsftpd) {
        return std::make_unique<Vsftpd>(address, tls);
    }
    if (tls) {
        Quirks quirks;
        quirks.tls = tls;
        return std::make_unique<QuirkyPyftpdlib>(address, quirks);
    }
    return std::make_unique<Pyftpdlib>(address);
}

std::unique_ptr<FtpServer> startQuirkyServer(const std::string& address, const Quirks& quirks) {
    return std::make_unique<QuirkyPyftpdlib>(address, quirks);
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

OpenProxy::OpenProxy(const std::string& address, std::optional<Account> login) {
    const std::string portFile = folder_.file("port");
    std::vector<std::string> arguments{kPython, kPeersDir + "/open_proxy.py", address, portFile};
    if (login) {
        arguments.push_back(login->user);
        arguments.push_back(login->password);
    }
    process_ = std::make_unique<PeerProcess>(arguments, folder_.file("proxy.log"));
    if (!waitFor([&] { return !fileText(portFile).empty() || !process_->running(); }, 10.0) ||
        fileText(portFile).empty()) {
        throw std::runtime_error("the proxy did not start: " + log());
    }
    port_ = static_cast<std::uint16_t>(std::stoi(fileText(portFile)));
}

std::string OpenProxy::log() const {
    return fileText(folder_.file("proxy.log"));
}

std::uint16_t unusedPort(const std::string& address) {
    std::uint16_t port = 0;
    ::close(boundSocket(address, port));
    return port;
}

FullListener::FullListener(const std::string& address) {
    listener_ = boundSocket(address, port_);
    if (::listen(listener_, 0) != 0) {
        ::close(listener_);
        throw std::runtime_error("cannot listen on " + address);
    }
    // Fill the queue: connections that the system completes but nobody accepts.
    socklen_t length = 0;
    const sockaddr_storage target = addressOf(address, port_, length);
    for (int i = 0; i < 4; ++i) {
        const int queued =
            ::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(queued, reinterpret_cast<const sockaddr*>(&target), length);
        queued_.push_back(queued);
    }
}

FullListener::~FullListener() {
    for (const int queued : queued_) {
        ::close(queued);
    }
    ::close(listener_);
}

} // namespace peers
