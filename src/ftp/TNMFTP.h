#pragma once
// TNMFTP: the FTP client component that the main window holds as NMFTP.
//
// It speaks FTP (RFC 959, with EPSV of RFC 2428 and SIZE of RFC 3659) over TCP, IPv4 and IPv6,
// directly or through an FTP proxy of the OPEN style, and offers what the upload stage uses:
// set the properties, Connect, Mode, Upload, the byte count of the last upload, Size and
// Disconnect. The properties are read by the next Connect.
//
// Every operation returns when it is done or throws FtpError with a Czech text for the user.
// None waits longer than its limit in TimeLimits, and each waits with poll in short slices,
// calling OnIdle between them, so that the window it runs in stays responsive on one thread.
// OnIdle must not call the component itself.
//
// Passwords go to the server in PASS commands only: never into an error text (a server's reply
// that repeats one is masked), and the client writes no log.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ftp/FtpError.h"
#include "ftp/FtpReply.h"
#include "ftp/FtpTimeLimits.h"
#include "ftp/IdleWait.h"
#include "ftp/Socket.h"
#include "platform/FileHandle.h"
#include "platform/Text.h"

namespace ftp {

class ControlConnection;

// How the client talks to a proxy. Only the OPEN style is built: the client logs in at the proxy
// when FWAuthenticate is on, names the server with "OPEN server", then logs in at the server.
enum class TFirewallType { FtOpen };

// The argument of Mode that sets 8-bit bytes, an exact binary copy ("TYPE L 8").
inline constexpr int MODE_BYTE = 3;

class TNMFTP {
public:
    TNMFTP();
    ~TNMFTP();
    TNMFTP(const TNMFTP&) = delete;
    TNMFTP& operator=(const TNMFTP&) = delete;

    // The server: a name or an address, which may carry a port ("ftp.example.cz:2121",
    // "[2001:db8::7]:2121"); without one the client uses Port.
    Text Host;
    int Port = 21;
    Text UserID;
    Text Password;
    // Passive data connections. The client builds only these: Upload refuses to start when
    // Passive is false.
    bool Passive = false;
    // The proxy host; empty means: connect to the server directly. It may carry a port too;
    // without one the client uses ProxyPort.
    Text Proxy;
    int ProxyPort = 0;
    Text FWUserID;
    Text FWPassword;
    // Log in at the proxy with FWUserID and FWPassword before naming the server.
    bool FWAuthenticate = false;
    TFirewallType FirewallType = TFirewallType::FtOpen;

    // The time limits; tests shorten them.
    FtpTimeLimits TimeLimits;
    // Called between the slices of every wait.
    std::function<void()> OnIdle;

    // Connects and logs in with the properties as they are now: directly, or through the proxy
    // when Proxy is not empty. A client that is still connected with the same properties and
    // whose server still answers NOOP keeps its connection; otherwise the old connection is
    // closed first.
    void Connect();

    // Sets the transfer type. MODE_BYTE sends "TYPE L 8" and, when the server does not know
    // that form (500, 501 or 504), "TYPE I", which means the same exact copy. Other values
    // are refused.
    void Mode(int mode);

    // True while the control connection is open; false once the server has closed it.
    bool Connected();

    // Stores the local file `localPath` on the server as `remoteName` in the current folder,
    // through a passive data connection to the control connection's own peer address. Returns
    // when the server has confirmed the whole file (226 or 250 after the last byte). A final
    // reply that arrives while data are still being sent ends the upload at once: a failure
    // reply throws; a positive one returns, and the byte count shows how much was sent.
    void Upload(const Text& localPath, const Text& remoteName);

    // The number of bytes the last Upload wrote to its data connection, also after it failed
    // part-way; 0 before the first upload.
    std::int64_t BytesSentInLastUpload() const { return bytesSent_; }

    // The size of `remoteName` on the server (SIZE, RFC 3659 section 4): the size when the
    // server answers 213 with a number; nullopt when it answers anything else (it does not
    // know SIZE, the file is missing, or the folder may not be read). Throws FtpError when the
    // connection fails.
    std::optional<std::int64_t> Size(const Text& remoteName);

    // Says QUIT, waits for the answer within the reply limit and closes the connection. Never
    // throws; without a connection it does nothing.
    void Disconnect();

private:
    struct Settings {
        Text host, user, password, proxy, proxyUser, proxyPassword;
        int port = 0, proxyPort = 0;
        bool proxyLogin = false;
        TFirewallType proxyStyle = TFirewallType::FtOpen;
        bool operator==(const Settings&) const = default;
    };
    Settings currentSettings() const;
    bool stillAnswers();
    void open(const Settings& settings);
    void connectControl(Socket socket);
    void greet(const Text& peer);
    void logIn(const Text& user, const Text& password, const Text& peer);
    ControlConnection& control();
    FtpReply command(const Text& line);
    Socket openDataConnection();
    // Sends the file; true when all of it went out, false when the server confirmed early.
    bool send(Socket& data, platform::FileHandle file, std::int64_t fileSize,
              const Text& localPath);
    void awaitConfirmation(Socket& data, const Text& remoteName);
    // Waits for the entries (the control connection first) until `deadline`; a reply of the
    // server when one is complete.
    std::optional<FtpReply> replyDuringTransfer(std::span<PollEntry> entries,
                                                SteadyClock::time_point deadline);
    // After the client cut a transfer: " Server: <final reply>", or nothing when the reply does
    // not come (the connection is then broken).
    Text settleAfterCut();
    [[noreturn]] void fail(const Text& error);
    void drop();
    // A reply for an error message, and any text of the server: a server may repeat what it
    // was sent, so every password in it is masked.
    Text shown(const FtpReply& reply) const;
    Text withoutPasswords(Text text) const;
    // Runs an operation; on a failure drops a connection that can no longer be used.
    void guarded(const std::function<void()>& operation);

    IdleWait wait_;
    std::unique_ptr<ControlConnection> control_;
    std::optional<SocketAddress> serverAddress_; // the control connection's peer
    Settings connectedWith_;
    std::int64_t bytesSent_ = 0;
};

} // namespace ftp
