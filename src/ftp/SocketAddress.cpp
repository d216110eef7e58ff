// The parts of an address that read the same structures on every system: the family, the port
// and the numeric form.

#include <array>
#include <string>

#include "ftp/Socket.h"
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace ftp {

static_assert(sizeof(sockaddr_storage) <= 128, "SocketAddress holds every address of the system");

// Read through the common sockaddr header, so any family other than AF_INET6 is handled as IPv4 by
// port, withPort and text.
bool SocketAddress::isIpv6() const {
    return reinterpret_cast<const sockaddr*>(storage_)->sa_family == AF_INET6;
}

std::uint16_t SocketAddress::port() const {
    if (isIpv6()) {
        // ntohs turns network byte order into a number: stored bytes 0x00 0x15 give 21.
        return ntohs(reinterpret_cast<const sockaddr_in6*>(storage_)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(storage_)->sin_port);
}

SocketAddress SocketAddress::withPort(std::uint16_t port) const {
    // Only the port of the copy changes; the family and the address stay as they are.
    SocketAddress copy = *this;
    if (isIpv6()) {
        reinterpret_cast<sockaddr_in6*>(copy.storage_)->sin6_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in*>(copy.storage_)->sin_port = htons(port);
    }
    return copy;
}

Text SocketAddress::text() const {
    // INET6_ADDRSTRLEN also fits any IPv4 text, and the zeroed buffer reads as an empty string if
    // inet_ntop writes nothing.
    std::array<char, INET6_ADDRSTRLEN> buffer{};
    if (isIpv6()) {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(storage_);
        ::inet_ntop(AF_INET6, &address->sin6_addr, buffer.data(), buffer.size());
        return "[" + std::string(buffer.data()) + "]:" + std::to_string(port());
    }
    const auto* address = reinterpret_cast<const sockaddr_in*>(storage_);
    ::inet_ntop(AF_INET, &address->sin_addr, buffer.data(), buffer.size());
    return std::string(buffer.data()) + ":" + std::to_string(port());
}

} // namespace ftp
