#pragma once
// Sockets on numeric loopback addresses ("127.0.0.1", "::1"), as the test peers make them.

#include <cstdint>
#include <string>
#include <sys/socket.h>

namespace peers {

// The socket address of `address` and `port`; `length` gets its size.
sockaddr_storage addressOf(const std::string& address, std::uint16_t port, socklen_t& length);

// A stream socket bound to `address` and a free port, which `port` gets. Throws
// std::runtime_error when the system refuses.
int boundSocket(const std::string& address, std::uint16_t& port);

// "127.0.0.1:port" or "[::1]:port", as a client's host setting takes it.
std::string hostWithPort(const std::string& address, std::uint16_t port);

} // namespace peers
