/*
 * Implements Socket on POSIX: name resolution, non-blocking connect, raw send and receive reported
 * as a Transfer (bytes, wouldBlock, ended or error), a check for a closed peer that does not wait,
 * closing with an optional reset, and poll over a few sockets. No call here blocks except poll
 * within its timeout. errno values are passed back unchanged, and socketFailureOf and
 * systemErrorText turn them into categories and text.
 */
#include "ftp/Socket.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace ftp {

namespace {

const sockaddr* asSockaddr(const unsigned char* storage) {
    return reinterpret_cast<const sockaddr*>(storage);
}

// The call did nothing yet and may be repeated: the socket is not ready or a signal came.
bool wouldBlock(int error) {
    // EINTR counts as would-block, so a send or receive interrupted by a signal is reported as not
    // ready and is retried after the next wait, not failed.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

ResolveFailure resolveFailureOf(int status) {
    if (status == EAI_NONAME || status == EAI_NODATA) {
        return ResolveFailure::NoSuchName;
    }
    return status == EAI_AGAIN ? ResolveFailure::TryAgain : ResolveFailure::Other;
}

} // namespace

Resolution resolveHost(const Text& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int status =
        ::getaddrinfo(platform::toUtf8(host).c_str(), service.c_str(), &hints, &found);
    Resolution result;
    if (status != 0) {
        result.error = describeResolveFailure(resolveFailureOf(status),
                                              platform::fromUtf8Lossy(::gai_strerror(status)));
        return result;
    }
    // Only IPv4 and IPv6 addresses that fit the storage are kept, in the resolver's order. If none
    // are kept, the result carries NoAddress even though getaddrinfo succeeded.
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
            entry->ai_addrlen <= sizeof(SocketAddress::storage_)) {
            SocketAddress address;
            std::memcpy(address.storage_, entry->ai_addr, entry->ai_addrlen);
            address.length_ = entry->ai_addrlen;
            result.addresses.push_back(address);
        }
    }
    ::freeaddrinfo(found);
    if (result.addresses.empty()) {
        result.error = describeResolveFailure(ResolveFailure::NoAddress);
    }
    return result;
}

int Socket::startConnect(const SocketAddress& address) {
    close();
    const int family = asSockaddr(address.storage_)->sa_family;
    handle_ = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle_ == kNoSocket) {
        return errno;
    }
    // A non-blocking connect usually returns EINPROGRESS, which counts as started (0); the outcome
    // is read later through connectResult.
    if (::connect(handle_, asSockaddr(address.storage_), address.length_) == 0 ||
        errno == EINPROGRESS) {
        return 0;
    }
    const int error = errno;
    close();
    return error;
}

// SO_ERROR holds the pending connect error: 0 while the connect succeeded or is still under way,
// otherwise its errno.
int Socket::connectResult() const {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

Socket::Transfer Socket::systemSend(const char* data, std::size_t size) {
    Transfer result;
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    const ssize_t sent = ::send(handle_, data, size, MSG_NOSIGNAL);
    if (sent >= 0) {
        result.bytes = static_cast<std::size_t>(sent);
    } else if (wouldBlock(errno)) {
        result.wouldBlock = true;
    } else {
        result.error = errno;
    }
    return result;
}

Socket::Transfer Socket::systemReceive(char* buffer, std::size_t size) {
    Transfer result;
    const ssize_t received = ::recv(handle_, buffer, size, 0);
    if (received > 0) {
        result.bytes = static_cast<std::size_t>(received);
    } else if (received == 0) {
        result.ended = true;
    } else if (wouldBlock(errno)) {
        result.wouldBlock = true;
    } else {
        result.error = errno;
    }
    return result;
}

// Polls with a timeout of 0. No socket, or an error or invalid-handle event, counts as closed, and
// no readiness counts as open. Otherwise a one-byte MSG_PEEK tells an end of stream (0) or a hard
// error apart from waiting data, which stays unread.
bool Socket::peerHasClosed() const {
    if (handle_ == kNoSocket) {
        return true;
    }
    pollfd entry{static_cast<int>(handle_), POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0) {
        return false;
    }
    if (entry.revents & (POLLERR | POLLNVAL)) {
        return true;
    }
    char byte = 0;
    const ssize_t peeked = ::recv(handle_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked == 0 || (peeked < 0 && !wouldBlock(errno));
}

void Socket::systemShutdownSending() {
    if (handle_ != kNoSocket) {
        ::shutdown(handle_, SHUT_WR);
    }
}

void Socket::systemClose(bool reset) {
    if (handle_ == kNoSocket) {
        return;
    }
    if (reset) {
        // Linger on with a zero timeout makes close drop unsent data and reset the connection.
        const linger noLinger{1, 0};
        ::setsockopt(handle_, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    }
    ::close(handle_);
    handle_ = kNoSocket;
}

std::optional<SocketAddress> Socket::peerAddress() const {
    SocketAddress address;
    socklen_t length = sizeof address.storage_;
    if (::getpeername(handle_, reinterpret_cast<sockaddr*>(address.storage_), &length) != 0) {
        return std::nullopt;
    }
    address.length_ = length;
    return address;
}

int Socket::systemPoll(std::span<PollEntry> entries, int milliseconds) {
    std::array<pollfd, 4> handles{};
    // At most four sockets can be polled at once; more return -EINVAL instead of overrunning the
    // array.
    if (entries.size() > handles.size()) {
        return -EINVAL;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        handles[i].fd = static_cast<int>(entries[i].socket->handle_);
        handles[i].events = static_cast<short>(((entries[i].wanted & kReadable) ? POLLIN : 0) |
                                               ((entries[i].wanted & kWritable) ? POLLOUT : 0));
    }
    const int count = ::poll(handles.data(), entries.size(), milliseconds);
    if (count < 0) {
        // An interrupted poll reports 0 ready, like a timeout. Other failures return the negated
        // errno, which a count never is.
        return errno == EINTR ? 0 : -errno;
    }
    int ready = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const short events = handles[i].revents;
        unsigned bits = 0;
        // An error or hang-up marks every wanted event ready, so the caller's next send or receive
        // reports the actual error or end: for example, wanted kReadable with revents POLLHUP
        // gives ready kReadable.
        if (events & (POLLERR | POLLHUP | POLLNVAL)) {
            bits = entries[i].wanted;
        } else {
            bits = ((events & POLLIN) ? kReadable : 0u) | ((events & POLLOUT) ? kWritable : 0u);
        }
        entries[i].ready = bits & entries[i].wanted;
        // The count is of sockets with any ready bit, not of events.
        ready += entries[i].ready != 0;
    }
    return ready;
}

SocketFailure socketFailureOf(int error) {
    switch (error) {
    case ECONNREFUSED:
        return SocketFailure::Refused;
    case ETIMEDOUT:
        return SocketFailure::TimedOut;
    case ENETUNREACH:
        return SocketFailure::NetworkUnreachable;
    case EHOSTUNREACH:
        return SocketFailure::HostUnreachable;
    case ECONNRESET:
        return SocketFailure::Reset;
    case EPIPE:
        return SocketFailure::ClosedByPeer;
    case EADDRNOTAVAIL:
        return SocketFailure::AddressNotAvailable;
    case EAFNOSUPPORT:
        return SocketFailure::FamilyNotSupported;
    default:
        return SocketFailure::Other;
    }
}

Text systemErrorText(int error) {
    return platform::fromUtf8Lossy(std::strerror(error));
}

} // namespace ftp
