#pragma once
// The TLS seam of the FTP client (explicit TLS, RFC 4217): the one place where a TLS library is
// called. This header names no library; openssl/Tls.cpp implements it with OpenSSL 3, and a build
// without a TLS library (Windows, for now) has notls/Tls.cpp, whose client cannot be made. Another
// system may put its own TLS behind the same classes.
//
// A TlsLayer never waits and never touches the network itself: it reads and writes the raw bytes
// through the TlsTransport each call is given (the socket under it), and says what it waits for
// when a call cannot go on. It judges nothing either: it tells the facts of the server's
// certificate (TlsPeer), and the client decides whether to trust it. No function throws.

#include <cstddef>
#include <memory>

#include "ftp/Socket.h"
#include "platform/Text.h"

namespace ftp {

// The raw bytes under a TLS connection.
class TlsTransport {
public:
    virtual SocketTransfer sendRaw(const char* data, std::size_t size) = 0;
    virtual SocketTransfer receiveRaw(char* buffer, std::size_t size) = 0;

protected:
    ~TlsTransport() = default;
};

// How far a handshake or a close came.
enum class TlsProgress {
    Done,
    WantRead,  // wait until the socket is readable, then call again
    WantWrite, // wait until the socket is writable, then call again
    Failed,    // the reason is in failure()
};

// What the verification of the server's certificate found, before the client decides.
enum class TlsVerdict {
    Trusted,      // a chain to one of the system's authorities, valid now, for the name asked
    Untrusted,    // no chain to a trusted authority (self-signed, unknown issuer, ...)
    NameMismatch, // trusted, but made out for another name or address
    Expired,      // expired, or not yet valid
};

struct TlsPeer {
    bool present = false; // the server sent a certificate
    Text fingerprint;     // SHA-256 of the server's certificate: "AB:CD:..." (32 bytes)
    Text subject;         // its subject: "CN=ftp.example.cz,O=..."
    TlsVerdict verdict = TlsVerdict::Untrusted;
    Text reason; // the library's words for the verdict (English)
};

// One TLS connection, the client's end.
class TlsLayer {
public:
    virtual ~TlsLayer() = default;

    // Carries the handshake on as far as it goes without waiting.
    virtual TlsProgress handshake(TlsTransport& transport) = 0;
    // Like a socket's send and receive, for the protocol's bytes. `ended` when the peer closed
    // (its close_notify, or the end of the stream); `error` kTlsError with failure() or the
    // transport's own error. When `wouldBlock`, waitsFor() says for what.
    virtual SocketTransfer write(TlsTransport& transport, const char* data, std::size_t size) = 0;
    virtual SocketTransfer read(TlsTransport& transport, char* buffer, std::size_t size) = 0;
    // Sends the close (close_notify). Done when it is out.
    virtual TlsProgress close(TlsTransport& transport) = 0;

    // True when read has bytes to give without the socket.
    virtual bool pending() const = 0;
    // The socket events (SocketEvent bits) that the last call that could not go on waits for;
    // 0 when the last call went through.
    virtual unsigned waitsFor() const = 0;
    // Why the last call failed, with the library's reason (English).
    virtual Text failure() const = 0;

    // The server's certificate and its verification, after the handshake.
    virtual TlsPeer peer() const = 0;
};

// TLS for one control connection and its data connections: TLS 1.2 at least, the system's
// authorities (OpenSSL's default store; SSL_CERT_FILE and SSL_CERT_DIR in the environment point it
// elsewhere).
class TlsClient {
public:
    // A client, or null with the reason in `failure` (Czech, or the library's English) when
    // none can be made. The client makes it before it connects.
    static std::unique_ptr<TlsClient> make(Text& failure);
    virtual ~TlsClient() = default;

    // The layer for the control connection to `host` (a name or an IP address, without a port):
    // its certificate is verified for that name or address, and a name is sent as the server
    // name (SNI).
    virtual std::unique_ptr<TlsLayer> controlLayer(const Text& host) = 0;
    // A layer for a data connection of `control` that offers to resume its session (servers may
    // insist on it, RFC 4217 section 10.2 and 12.2).
    virtual std::unique_ptr<TlsLayer> dataLayer(const TlsLayer& control) = 0;
};

} // namespace ftp
