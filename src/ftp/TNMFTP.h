#pragma once
// TNMFTP: the FTP client component that the main window holds as NMFTP.
//
// It speaks FTP (RFC 959, with EPSV of RFC 2428 and SIZE of RFC 3659) over TCP, IPv4 and IPv6,
// in clear or secured with TLS (RFC 4217), directly or through an FTP proxy of the OPEN style, and
// offers what the upload stage uses: set the properties, Connect, Mode, Upload, the byte count of
// the last upload, Size, Exists, Rename, Delete and Disconnect. The properties are read by the next
// Connect.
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
#include "ftp/FtpTimeLimits.h"
#include "platform/Text.h"

namespace ftp {

// How the client talks to a proxy. Only the OPEN style is built: the client logs in at the proxy
// when FWAuthenticate is on, names the server with "OPEN server", then logs in at the server.
enum class TFirewallType { FtOpen };

// The argument of Mode that sets 8-bit bytes, an exact binary copy ("TYPE L 8").
inline constexpr int MODE_BYTE = 3;

// How the client writes user names, passwords and file names on the control connection:
// Windows1250 as the system holds them, or Utf8 for servers that keep them as UTF-8 (every
// server that follows RFC 2640). The server's replies are read in the same encoding for the
// messages that quote them.
enum class TFtpEncoding { Windows1250, Utf8 };

// The encoding that a setting names: Utf8 for "UTF-8" in any letter case, with or without the
// hyphen; Windows1250 for anything else, the default.
TFtpEncoding FtpEncodingNamed(const Text& name);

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
    TFtpEncoding Encoding = TFtpEncoding::Windows1250;
    // Explicit TLS (RFC 4217), required: after the greeting "AUTH TLS" and the handshake, then
    // the log-in, "PBSZ 0" and "PROT P", and every data connection in TLS, resuming the control
    // connection's session. A server (or a proxy) that refuses AUTH TLS ends Connect before the
    // user name is sent. Through the proxy, AUTH TLS follows the OPEN command. A build without
    // TLS (Windows, for now) refuses it in Connect before it connects.
    bool UseTls = false;
    // The SHA-256 fingerprint of the server's certificate to trust instead of the system's
    // authorities (hexadecimal, colons allowed); empty: the authorities, and the server's name
    // or address as Host gives it. Connect refuses a fingerprint that is not one.
    Text TlsFingerprint;

    // The time limits; tests shorten them.
    FtpTimeLimits TimeLimits;
    // Called between the slices of every wait.
    std::function<void()> OnIdle;
    // Called while Upload sends its file: once when the server has accepted the STOR, then at
    // most four times a second while bytes go out, and when the last byte is sent; with the
    // bytes sent so far, which grow from call to call, and the file's size. Like OnIdle, it must
    // not call the component.
    std::function<void(std::int64_t sent, std::int64_t size)> OnProgress;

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
    std::int64_t BytesSentInLastUpload() const;

    // True when the server accepted the last Upload's STOR (a preliminary reply came), so that
    // it may hold a file under that name, whole or cut, even when the upload failed afterwards;
    // false when the STOR was refused or never sent, and before the first upload.
    bool StoreAcceptedInLastUpload() const;

    // The size of `remoteName` on the server (SIZE, RFC 3659 section 4): the size when the
    // server answers 213 with a number; nullopt when it answers anything else (it does not
    // know SIZE, the file is missing, or the folder may not be read). Throws FtpError when the
    // connection fails.
    std::optional<std::int64_t> Size(const Text& remoteName);

    // Whether `remoteName` is on the server, asked with SIZE: true when the server answers 213,
    // false when it answers 550 (no such file), nullopt for any other answer (it does not know
    // SIZE, or will not say). Throws FtpError when the connection fails.
    std::optional<bool> Exists(const Text& remoteName);

    // Renames `from` to `to` in the current folder (RNFR, then RNTO; RFC 959 section 4.1.3).
    // Throws FtpError with the server's reply when it refuses either.
    void Rename(const Text& from, const Text& to);

    // Deletes `remoteName` (DELE, RFC 959 section 4.1.3). Throws FtpError with the server's reply
    // when it refuses.
    void Delete(const Text& remoteName);

    // Says QUIT, waits for the answer within the quit limit and closes the connection. Never
    // throws; without a connection it does nothing.
    void Disconnect();

private:
    // The connection and everything that speaks over it: sockets, replies, the wait. Its own
    // header (FtpSession.h) is the client's, so that this one shows none of them.
    class Session;
    std::unique_ptr<Session> session_;
};

} // namespace ftp
