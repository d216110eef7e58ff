// The test peers' sockets on POSIX systems.

#include "peers/LoopbackSockets.h"

#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

#include "peers/SocketAddresses.h"

namespace peers {

namespace {

// Maps a system result to the header's codes: counts pass through, EAGAIN, EWOULDBLOCK and EINTR
// become kWouldBlock so callers wait and retry, and any other error becomes kFailed.
long outcome(ssize_t result) {
    if (result >= 0) {
        return static_cast<long>(result);
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kWouldBlock : kFailed;
}

} // namespace

PeerSocket boundSocket(const std::string& address, std::uint16_t& port) {
    socklen_t length = 0;
    // Port 0 lets the system choose; getsockname then reads the chosen port back into storage.
    sockaddr_storage storage = addressOf(address, 0, length);
    const int handle = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0 || ::bind(handle, reinterpret_cast<const sockaddr*>(&storage), length) != 0 ||
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        if (handle >= 0) {
            ::close(handle);
        }
        throw std::runtime_error("no free port on " + address);
    }
    port = portOf(storage);
    return handle;
}

bool listenOn(PeerSocket socket, int backlog) {
    return ::listen(static_cast<int>(socket), backlog) == 0;
}

PeerSocket acceptConnection(PeerSocket listener) {
    // accept4 makes the new socket non-blocking and close-on-exec in one call; any error, no
    // pending connection included, gives kNoSocket.
    const int accepted =
        ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return accepted < 0 ? kNoSocket : accepted;
}

PeerSocket startConnect(const std::string& address, std::uint16_t port) {
    socklen_t length = 0;
    const sockaddr_storage target = addressOf(address, port, length);
    const int handle = ::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        return kNoSocket;
    }
    // EINPROGRESS is the usual start of a non-blocking connect; the outcome shows later as
    // writability in waitReady.
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&target), length) != 0 &&
        errno != EINPROGRESS) {
        ::close(handle);
        return kNoSocket;
    }
    return handle;
}

bool waitReady(PeerSocket socket, bool forWriting, int milliseconds) {
    pollfd entry{static_cast<int>(socket), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    // poll reports errors and hang-ups whatever was asked, so a failed socket counts as ready; a
    // timeout or a poll error gives false.
    return ::poll(&entry, 1, milliseconds) > 0;
}

long sendSome(PeerSocket socket, const char* data, std::size_t size) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and MSG_DONTWAIT keeps even a
    // blocking socket from blocking.
    return outcome(::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL | MSG_DONTWAIT));
}

long receiveSome(PeerSocket socket, char* buffer, std::size_t size) {
    return outcome(::recv(static_cast<int>(socket), buffer, size, MSG_DONTWAIT));
}

void closeSocket(PeerSocket& socket) {
    if (socket != kNoSocket) {
        ::close(static_cast<int>(socket));
        socket = kNoSocket;
    }
}

} // namespace peers
