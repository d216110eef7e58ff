#pragma once
// The system's socket addresses of the loopback addresses, for the files that call the system.

#include <cstdint>
#include <string>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <sys/socket.h>
#endif

namespace peers {

// The socket address of `address` ("127.0.0.1", "::1") and `port`; `length` gets its size.
sockaddr_storage addressOf(const std::string& address, std::uint16_t port, socklen_t& length);

// The port of an IPv4 or IPv6 socket address.
std::uint16_t portOf(const sockaddr_storage& storage);

} // namespace peers
