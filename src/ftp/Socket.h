#pragma once
// The seam between the FTP client and the operating system's network: name resolution, TCP
// sockets and the wait on them. Every socket, poll and resolver call of the client lives behind
// this header, in posix/Socket.cpp, so that a build for another system replaces that file and
// nothing else.
//
// Nothing here waits except `pollSockets`, and it waits no longer than it is told: connecting,
// sending and receiving return at once. No function throws. A failure comes back as an error
// code (0 is none) that only `describeSocketError` interprets.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/Text.h"

namespace ftp {

class Socket;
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

// A TCP socket that never blocks. Closed when it goes out of scope.
class Socket {
public:
    Socket() = default;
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

    struct Transfer {
        std::size_t bytes = 0;   // how many bytes went out or came in
        bool wouldBlock = false; // nothing possible now: wait and try again
        bool ended = false;      // receive: the peer has ended its sending side
        int error = 0;           // the connection failed (send: also when the peer is gone)
    };
    // Sends what the system takes now. Never raises a signal when the peer has gone.
    Transfer send(const char* data, std::size_t size);
    Transfer receive(char* buffer, std::size_t size);

    // True when the connection has failed, or the peer has closed it and no byte is left to
    // read. Looks without waiting and without taking anything.
    bool peerHasClosed() const;

    // Ends the sending side (the peer reads the end of the stream); receiving goes on.
    void shutdownSending();

    // Closes the socket in order: bytes sent so far still reach the peer.
    void close();

    // Closes the socket with a reset: unsent bytes are dropped and the peer learns at once
    // that the connection was cut, not ended.
    void abort();

    std::optional<SocketAddress> peerAddress() const;

private:
    friend int pollSockets(std::span<PollEntry> entries, int milliseconds);
    // The system's socket, held in an integer as wide as a pointer (a descriptor on POSIX
    // systems); kNoSocket while closed.
    static constexpr std::intptr_t kNoSocket = -1;
    std::intptr_t handle_ = kNoSocket;
};

// Waits at most `milliseconds` (0: only looks) until one of the entries is ready. Returns the
// number of ready entries (0 when the time passed), or the negated error when the wait itself
// failed. An interruption by a signal counts as "the time passed".
int pollSockets(std::span<PollEntry> entries, int milliseconds);

// The error in Czech, for messages: "spojení odmítnuto", "síť je nedosažitelná", ... and the
// system's own text for the rest.
Text describeSocketError(int error);

} // namespace ftp
