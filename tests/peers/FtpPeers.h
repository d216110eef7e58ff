#pragma once
// The real FTP peers of the tests, each a process on a loopback address and a free port,
// stopped when the object goes: pyftpdlib, vsftpd (a local user of its own) and the OPEN-style
// proxy of open_proxy.py. Their data lie in a temporary folder that goes with them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peers/PeerProcess.h"
#include "support/TempFolder.h"

namespace peers {

// The user that every test server accepts.
struct Account {
    std::string user;
    std::string password;
};

class FtpServer {
public:
    virtual ~FtpServer() = default;
    virtual std::uint16_t port() const = 0;
    virtual const Account& account() const = 0;
    // The folder the user logs in to: what an upload stores lies there.
    virtual std::string home() const = 0;
    // "pyftpdlib" or "vsftpd", for test names and messages.
    virtual const char* name() const = 0;
};

enum class ServerKind { Pyftpdlib, Vsftpd };

// Starts a server of `kind` on `address` ("127.0.0.1" or "::1"). Throws std::runtime_error
// when it does not come up within ten seconds.
std::unique_ptr<FtpServer> startServer(ServerKind kind, const std::string& address);

// The OPEN-style proxy on `address`; with `login` it demands that log-in first.
class OpenProxy {
public:
    OpenProxy(const std::string& address, std::optional<Account> login);
    std::uint16_t port() const { return port_; }
    // What the proxy relayed, one control line per line (passwords masked).
    std::string log() const;

private:
    testsupport::TempFolder folder_;
    std::unique_ptr<PeerProcess> process_;
    std::uint16_t port_ = 0;
};

// A port on `address` where nothing listens (it was free a moment ago).
std::uint16_t unusedPort(const std::string& address);

// A listener that never accepts and whose queue is full: a further connection to it neither
// succeeds nor fails, like one to a host that has gone dark.
class FullListener {
public:
    explicit FullListener(const std::string& address);
    ~FullListener();
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::vector<int> queued_;
    std::uint16_t port_ = 0;
};

} // namespace peers
