// The peers that run the same way on every system: pyftpdlib, with and without its quirks, and
// the OPEN-style proxy, each a PeerProcess whose port is read from its log or a port file; a free
// port and a listener that never accepts.

#include "peers/FtpPeers.h"

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "peers/LoopbackSockets.h"

namespace peers {

namespace {

namespace fs = std::filesystem;

// A macro naming the folder where pyftpd_quirks.py and open_proxy.py are found.
const std::string kPeersDir = SENDER_PEERS_DIR;

class Pyftpdlib : public FtpServer {
public:
    // Port 0 lets the system choose a free port, which is then read back from the server's log.
    explicit Pyftpdlib(const std::string& address) {
        // The home folder is passed to the server, so it must exist before the process starts.
        fs::create_directory(home());
        const std::string log = folder_.file("server.log");
        process_ = std::make_unique<PeerProcess>(
            std::vector<std::string>{kPython, "-m", "pyftpdlib", "-i", address, "-p", "0", "-w",
                                     "-d", home(), "-u", account_.user, "-P", account_.password},
            log);
        // pyftpdlib logs ">>> starting FTP server on ADDRESS:PORT, pid=N <<<".
        const std::regex started(R"(starting FTP server on .*:(\d+), pid)");
        std::smatch match;
        // The wait also ends when the process has exited, so a crashed server fails at once rather
        // than after ten seconds.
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
        // `!up` is the timeout. port_ == 0 covers a process that exited without logging its port.
        if (!up || port_ == 0) {
            throw std::runtime_error("pyftpdlib did not start: " + fileText(log));
        }
    }
    std::uint16_t port() const override { return port_; }
    const Account& account() const override { return account_; }
    std::string home() const override { return folder_.file("home"); }
    const char* name() const override { return "pyftpdlib"; }

private:
    // Members are destroyed in reverse order, so process_ goes before folder_, and the server is
    // stopped before its folder is removed. folder_ is set before the constructor body, which
    // calls home().
    testsupport::TempFolder folder_ = peerFolder();
    Account account_{"tester", "secret-py-1"};
    std::unique_ptr<PeerProcess> process_;
    std::uint16_t port_ = 0;
};

class QuirkyPyftpdlib : public FtpServer {
public:
    // Unlike Pyftpdlib, this runs pyftpd_quirks.py, which reports its port through a file rather
    // than the log.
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
        // Each flag is passed only when its quirk is on.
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
        // A value of 0 means the quirk is off, so its option is left out.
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
        // The second read catches a process that exited with an empty port file, which also ends
        // the wait early.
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
    testsupport::TempFolder folder_ = peerFolder();
    Account account_{"tester", ""};
    std::unique_ptr<PeerProcess> process_;
    std::uint16_t port_ = 0;
};

} // namespace

// Pyftpdlib with TLS goes through the quirks script with default Quirks and only `tls` set, so it
// accepts Quirks' default password, not "secret-py-1".
std::unique_ptr<FtpServer> startServer(ServerKind kind, const std::string& address,
                                       const std::optional<TlsIdentity>& tls) {
    if (kind == ServerKind::Vsftpd) {
        return startVsftpd(address, tls);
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

// boundSocket writes the port it bound into `port`. Closing the socket frees that port again, so
// it is unused only until something else takes it.
std::uint16_t unusedPort(const std::string& address) {
    std::uint16_t port = 0;
    PeerSocket socket = boundSocket(address, port);
    closeSocket(socket);
    return port;
}

FullListener::FullListener(const std::string& address) {
    listener_ = boundSocket(address, port_);
    // A backlog of 0 asks for the smallest queue, so a few connections are enough to fill it.
    if (!listenOn(listener_, 0)) {
        closeSocket(listener_);
        throw std::runtime_error("cannot listen on " + address);
    }
    // Fill the queue: connections that the system completes but nobody accepts.
    for (int i = 0; i < 4; ++i) {
        // The connecting sockets are kept open in queued_ until the destructor, so the queue stays
        // full.
        queued_.push_back(startConnect(address, port_));
    }
}

// The queued connections are closed first, then the listener.
FullListener::~FullListener() {
    for (PeerSocket& queued : queued_) {
        closeSocket(queued);
    }
    closeSocket(listener_);
}

// The login, when given, becomes the script's third and fourth arguments after the address and
// port file.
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

// The log file is read anew at each call, so it holds all the proxy has written so far.
std::string OpenProxy::log() const {
    return fileText(folder_.file("proxy.log"));
}

} // namespace peers
