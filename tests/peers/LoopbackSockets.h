#pragma once
// Sockets on numeric loopback addresses ("127.0.0.1", "::1"), as the test peers inside the test
// process make them (the scripted server, a free port, a listener that never accepts), with the
// few calls they need, the same on every system: the system's part is in posix/ or win/.

#include <cstddef>
#include <cstdint>
#include <string>

namespace peers {

// A socket: a descriptor, or a Winsock SOCKET. kNoSocket when there is none.
using PeerSocket = std::intptr_t;
inline constexpr PeerSocket kNoSocket = -1;

// A stream socket bound to `address` and a free port, which `port` gets. Throws
// std::runtime_error when the system refuses.
PeerSocket boundSocket(const std::string& address, std::uint16_t& port);

// Listens on a bound socket with a queue of `backlog`; false when the system refuses.
bool listenOn(PeerSocket socket, int backlog);

// The next connection of a listener that is ready, as a socket that never blocks; kNoSocket
// when there is none.
PeerSocket acceptConnection(PeerSocket listener);

// Starts connecting a socket that never blocks to `address` and `port`; kNoSocket when the
// system refuses at once.
PeerSocket startConnect(const std::string& address, std::uint16_t port);

// Waits at most `milliseconds` until `socket` is readable (or writable, with `forWriting`), or
// has failed; true when it is.
bool waitReady(PeerSocket socket, bool forWriting, int milliseconds);

// What sendSome and receiveSome did besides moving bytes (a positive count) or, for receiving,
// seeing the end (0).
inline constexpr long kWouldBlock = -1; // nothing possible now
inline constexpr long kFailed = -2;     // the connection failed
// Never blocks, never raises a signal.
long sendSome(PeerSocket socket, const char* data, std::size_t size);
long receiveSome(PeerSocket socket, char* buffer, std::size_t size);

// Closes `socket` (when there is one) and sets it to kNoSocket.
void closeSocket(PeerSocket& socket);

// "127.0.0.1:port" or "[::1]:port", as a client's host setting takes it.
inline std::string hostWithPort(const std::string& address, std::uint16_t port) {
    const bool ipv6 = address.find(':') != std::string::npos;
    return (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

} // namespace peers
