#pragma once
// The seam between the FTP client and the operating system's network: name resolution, TCP
// sockets and the wait on them. Every socket, poll and resolver call of the client lives behind
// this header, in one file per system (posix/Socket.cpp, win/Socket.cpp; CMake picks one); what
// reads the same everywhere is written once: the address's numeric parts (SocketAddress.cpp) and
// the words for failures (Socket.cpp). Socket.cpp beside this header also puts TLS (Tls.h)
// between a socket and its user when the connection is secured, the same for every system.
//
// Nothing here waits except `pollSockets`, and it waits no longer than it is told: connecting,
// sending and receiving return at once. No function throws. A failure comes back as an error
// code (0 is none) that only `describeSocketError` (or the socket's `describe`, which also knows
// its TLS failures) interprets.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/Text.h"

namespace ftp {

class Socket;
class TlsLayer;
enum class TlsProgress;
struct Resolution;

// An IPv4 or IPv6 address with a port.
class SocketAddress {
public:
    bool isIpv6() const;
    std::uint16_t port() const;
    SocketAddress withPort(std::uint16_t port) const;
    // The numeric form for messages: "127.0.0.1:21", "[::1]:21".
    Text text() const;

private:
    friend class Socket;
    friend Resolution resolveHost(const Text& host, std::uint16_t port);
    alignas(8) unsigned char storage_[128] = {}; // the system's address structure
    unsigned length_ = 0;
};

// The addresses of `host` (a name, an IPv4 or an IPv6 address) for `port`, IPv4 and IPv6 in the
// order the resolver prefers; or an error text when there is none. The resolver may take as long
// as the system's configuration allows; it is the one wait that is not ours to bound.
struct Resolution {
    std::vector<SocketAddress> addresses;
    Text error; // a Czech description when `addresses` is empty
};
Resolution resolveHost(const Text& host, std::uint16_t port);

enum SocketEvent : unsigned {
    kReadable = 1,
    kWritable = 2,
};

struct PollEntry {
    const Socket* socket = nullptr;
    unsigned wanted = 0; // SocketEvent bits
    unsigned ready = 0;  // set by pollSockets; an error or hang-up sets every wanted bit, so
                         // that the next send or receive reports it
};

// What one send or receive did.
struct SocketTransfer {
    std::size_t bytes = 0;   // how many bytes went out or came in
    bool wouldBlock = false; // nothing possible now: wait and try again
    bool ended = false;      // receive: the peer has ended its sending side
    int error = 0;           // the connection failed (send: also when the peer is gone)
};

// The error of a transfer that TLS refused (a bad record, an alert of the peer): the socket's
// `describe` gives the reason.
inline constexpr int kTlsError = -1;

// A TCP socket that never blocks, with TLS over it once `startTls` was called. Closed when it
// goes out of scope.
class Socket {
public:
    Socket();
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool isOpen() const { return handle_ != kNoSocket; }

    // Opens a socket and starts connecting it to `address`. 0 when the attempt is under way:
    // wait until the socket is writable and ask `connectResult`. Otherwise the error, and the
    // socket stays closed.
    int startConnect(const SocketAddress& address);

    // After the socket became writable: 0 when it is connected, else the error.
    int connectResult() const;

    using Transfer = SocketTransfer;
    // Sends what the system takes now (through TLS once it is on). Never raises a signal when
    // the peer has gone.
    Transfer send(const char* data, std::size_t size);
    Transfer receive(char* buffer, std::size_t size);

    // Puts `layer` between this connected socket and its user: from now on send and receive
    // carry the protocol's bytes through it. The handshake comes next: call continueTls until it
    // is Done (or Failed), waiting in between for what it says.
    void startTls(std::unique_ptr<TlsLayer> layer);
    TlsProgress continueTls();
    // The TLS over the socket; null while there is none.
    const TlsLayer* tls() const { return tls_.get(); }

    // An error code of this socket's send or receive, in Czech.
    Text describe(int error) const;

    // True when the connection has failed, or the peer has closed it and no byte is left to
    // read. Looks without waiting and without taking anything.
    bool peerHasClosed() const;

    // Ends the sending side (the peer reads the end of the stream); receiving goes on. With TLS
    // its close comes first (close_notify, RFC 8446 section 6.1); when the system cannot take it
    // at once, the next receive sends it and then ends the sending side.
    void shutdownSending();

    // Closes the socket in order: bytes sent so far still reach the peer.
    void close();

    // Closes the socket with a reset: unsent bytes are dropped and the peer learns at once
    // that the connection was cut, not ended.
    void abort();

    std::optional<SocketAddress> peerAddress() const;

private:
    friend int pollSockets(std::span<PollEntry> entries, int milliseconds);
    friend class SocketTransport;
    // What the system does (posix/ or win/Socket.cpp): the raw bytes, the end of sending, the close
    // (with a reset when `reset`) and the wait.
    Transfer systemSend(const char* data, std::size_t size);
    Transfer systemReceive(char* buffer, std::size_t size);
    void systemShutdownSending();
    void systemClose(bool reset);
    static int systemPoll(std::span<PollEntry> entries, int milliseconds);
    // Sends the TLS close when it is due; true when nothing of it is left to send.
    bool finishTlsClose();

    // The system's socket, held in an integer as wide as a pointer (a descriptor on POSIX
    // systems); kNoSocket while closed.
    static constexpr std::intptr_t kNoSocket = -1;
    std::intptr_t handle_ = kNoSocket;
    std::unique_ptr<TlsLayer> tls_;
    bool tlsClosing_ = false; // shutdownSending came and the TLS close is not out yet
};

// Waits at most `milliseconds` (0: only looks) until one of the entries is ready. Returns the
// number of ready entries (0 when the time passed), or the negated error when the wait itself
// failed. An interruption by a signal counts as "the time passed".
int pollSockets(std::span<PollEntry> entries, int milliseconds);

// The error in Czech, for messages: "spojení odmítnuto", "síť je nedosažitelná", ... and the
// system's own text for the rest.
Text describeSocketError(int error);

// What the system's part tells the messages, which are worded once for every system: the
// failures with Czech words of their own, which of them an error code is, and the system's own
// words for any code.
enum class SocketFailure {
    Refused,
    TimedOut,
    NetworkUnreachable,
    HostUnreachable,
    Reset,
    ClosedByPeer,
    AddressNotAvailable,
    FamilyNotSupported,
    Other,
};
SocketFailure socketFailureOf(int error);
Text systemErrorText(int error);

// Why a resolution found no address, in Czech; `systemWords` for Other.
enum class ResolveFailure { NoSuchName, TryAgain, NoAddress, Other };
Text describeResolveFailure(ResolveFailure failure, const Text& systemWords = {});

} // namespace ftp
