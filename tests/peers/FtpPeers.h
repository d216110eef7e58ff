#pragma once
// The real FTP peers of the tests, each a process on a loopback address and a free port,
// stopped when the object goes: pyftpdlib (also with the quirks of pyftpd_quirks.py), vsftpd (a
// local user of its own), the OPEN-style proxy of open_proxy.py and Debian's ftp-proxy, a proxy
// of the user@host style. Their data lie in a temporary folder that goes with them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peers/LoopbackSockets.h"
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

// A certificate and its key in PEM files, for a server that offers TLS.
struct TlsIdentity {
    std::string certificate;
    std::string key;
};

// Starts a server of `kind` on `address` ("127.0.0.1" or "::1"). Throws std::runtime_error
// when it does not come up within ten seconds. With `tls` the server requires explicit TLS
// (RFC 4217) on the control and every data connection, with that certificate: vsftpd with its
// defaults (a data connection must resume the control connection's session), pyftpdlib through
// pyftpd_quirks.py.
std::unique_ptr<FtpServer> startServer(ServerKind kind, const std::string& address,
                                       const std::optional<TlsIdentity>& tls = std::nullopt);

// vsftpd alone, as startServer starts it. The Windows tests have none: vsftpd runs as root with
// a local user of its own, which the starter of their peers does not set up.
std::unique_ptr<FtpServer> startVsftpd(const std::string& address,
                                       const std::optional<TlsIdentity>& tls);
#ifdef _WIN32
inline constexpr bool kVsftpd = false;
#else
inline constexpr bool kVsftpd = true;
#endif
inline constexpr const char* kNoVsftpd = "no vsftpd for a Windows test program";

// What pyftpd_quirks.py makes of pyftpdlib: the quirks of real servers.
struct Quirks {
    std::string password = "secret-q-1"; // UTF-8, as the server keeps it
    std::string permissions = "elradfmwMT";
    bool noSize = false;      // SIZE is an unknown command
    bool noOverwrite = false; // STOR or RNTO onto a name that exists is refused
    // The data of a STOR are not read after this many bytes (0: never) for stallSeconds.
    std::size_t stallAfter = 0;
    double stallSeconds = 3.0;
    std::size_t readLimit = 0;          // bytes a second a STOR is read at (0: as fast as it comes)
    bool noQuitReply = false;           // QUIT is never answered
    std::optional<TlsIdentity> tls;     // TLS required, with this certificate
    std::size_t resetAfter = 0;         // a STOR's data connection is reset after this many bytes
    std::optional<TlsIdentity> dataTls; // the data connections show this certificate instead
};

// pyftpdlib with `quirks` on `address`, as startServer.
std::unique_ptr<FtpServer> startQuirkyServer(const std::string& address, const Quirks& quirks);

// The OPEN-style proxy on `address`; with `login` it demands that log-in first.
class OpenProxy {
public:
    OpenProxy(const std::string& address, std::optional<Account> login);
    std::uint16_t port() const { return port_; }
    // What the proxy relayed, one control line per line (passwords masked).
    std::string log() const;

private:
    testsupport::TempFolder folder_ = peerFolder();
    std::unique_ptr<PeerProcess> process_;
    std::uint16_t port_ = 0;
};

// Debian's ftp-proxy on 127.0.0.1, a proxy of the user@host style: the client logs in at the
// proxy as "user@server:port" with the server's password, and the proxy relays to that server.
// It runs as root and gives up its rights to nobody (the tests run as root, as vsftpd's do).
class UserAtHostProxy {
public:
    UserAtHostProxy();
    std::uint16_t port() const { return port_; }
    // What the proxy logged (its commands, passwords not among them).
    std::string log() const;

private:
    // The proxy runs as nobody, who must reach its log whatever TMPDIR a test set.
    testsupport::TempFolder folder_{"/tmp"};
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
    PeerSocket listener_ = kNoSocket;
    std::vector<PeerSocket> queued_;
    std::uint16_t port_ = 0;
};

} // namespace peers
