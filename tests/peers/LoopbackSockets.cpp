#include "peers/LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <unistd.h>

namespace peers {

sockaddr_storage addressOf(const std::string& address, std::uint16_t port, socklen_t& length) {
    sockaddr_storage storage{};
    if (address.find(':') != std::string::npos) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        ::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &v4->sin_addr);
        length = sizeof(sockaddr_in);
    }
    return storage;
}

int boundSocket(const std::string& address, std::uint16_t& port) {
    socklen_t length = 0;
    sockaddr_storage storage = addressOf(address, 0, length);
    const int handle = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0 || ::bind(handle, reinterpret_cast<const sockaddr*>(&storage), length) != 0 ||
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        if (handle >= 0) {
            ::close(handle);
        }
        throw std::runtime_error("no free port on " + address);
    }
    port =
        ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return handle;
}

std::string hostWithPort(const std::string& address, std::uint16_t port) {
    const bool ipv6 = address.find(':') != std::string::npos;
    return (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

} // namespace peers
