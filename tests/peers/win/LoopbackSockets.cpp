// The test peers' sockets on Windows (Winsock, started once for the test program).

#include "peers/LoopbackSockets.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "peers/SocketAddresses.h"

namespace peers {

namespace {

SOCKET socketOf(PeerSocket socket) {
    return static_cast<SOCKET>(socket);
}

// Winsock must be running before any socket call. The function-local static starts it on first use
// only. If WSAStartup fails, the exception leaves the static unmade, so the next call tries again.
// WSACleanup runs at program exit.
void startWinsock() {
    struct Winsock {
        Winsock() {
            WSADATA data{};
            if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
                throw std::runtime_error("Winsock does not start");
            }
        }
        ~Winsock() { ::WSACleanup(); }
    };
    static const Winsock winsock;
}

// FIONBIO with a nonzero value turns on non-blocking mode, so a send, recv or accept that cannot
// proceed returns WSAEWOULDBLOCK instead of stalling.
bool makeNonBlocking(SOCKET socket) {
    u_long on = 1;
    return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

// A byte count passes through unchanged, and 0 from recv means the other side closed.
// WSAEWOULDBLOCK and WSAEINTR become kWouldBlock, so the caller waits and retries. Every other
// error becomes kFailed.
long outcome(int result) {
    if (result != SOCKET_ERROR) {
        return result;
    }
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR ? kWouldBlock : kFailed;
}

// send and recv take an int length, so a larger request is cut to INT_MAX bytes and the caller
// sees a partial count. For example, 3 GiB asks for 2147483647.
int chunk(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

} // namespace

PeerSocket boundSocket(const std::string& address, std::uint16_t& port) {
    startWinsock();
    socklen_t length = 0;
    // Port 0 lets the system pick a free port, and getsockname afterwards reads back the one it
    // chose.
    sockaddr_storage storage = addressOf(address, 0, length);
    const SOCKET handle = ::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (handle == INVALID_SOCKET ||
        ::bind(handle, reinterpret_cast<const sockaddr*>(&storage), length) != 0 ||
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        ::closesocket(handle);
        throw std::runtime_error("no free port on " + address);
    }
    port = portOf(storage);
    return static_cast<PeerSocket>(handle);
}

bool listenOn(PeerSocket socket, int backlog) {
    return ::listen(socketOf(socket), backlog) == 0;
}

PeerSocket acceptConnection(PeerSocket listener) {
    const SOCKET accepted = ::accept(socketOf(listener), nullptr, nullptr);
    if (accepted == INVALID_SOCKET) {
        return kNoSocket;
    }
    if (!makeNonBlocking(accepted)) {
        ::closesocket(accepted);
        return kNoSocket;
    }
    return static_cast<PeerSocket>(accepted);
}

PeerSocket startConnect(const std::string& address, std::uint16_t port) {
    startWinsock();
    socklen_t length = 0;
    const sockaddr_storage target = addressOf(address, port, length);
    const SOCKET handle = ::socket(target.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (handle == INVALID_SOCKET) {
        return kNoSocket;
    }
    // A non-blocking connect normally fails at once with WSAEWOULDBLOCK while the handshake goes
    // on. That counts as started, and the socket turns writable when the connection completes.
    if (!makeNonBlocking(handle) ||
        (::connect(handle, reinterpret_cast<const sockaddr*>(&target), length) != 0 &&
         ::WSAGetLastError() != WSAEWOULDBLOCK)) {
        ::closesocket(handle);
        return kNoSocket;
    }
    return static_cast<PeerSocket>(handle);
}

bool waitReady(PeerSocket socket, bool forWriting, int milliseconds) {
    WSAPOLLFD entry{socketOf(socket), static_cast<short>(forWriting ? POLLWRNORM : POLLRDNORM), 0};
    // Returns false both on timeout (0) and on error (SOCKET_ERROR). A negative limit waits
    // without end.
    return ::WSAPoll(&entry, 1, milliseconds) > 0;
}

long sendSome(PeerSocket socket, const char* data, std::size_t size) {
    return outcome(::send(socketOf(socket), data, chunk(size), 0));
}

long receiveSome(PeerSocket socket, char* buffer, std::size_t size) {
    return outcome(::recv(socketOf(socket), buffer, chunk(size), 0));
}

// The handle is taken by reference and reset to kNoSocket, so a second call does nothing.
void closeSocket(PeerSocket& socket) {
    if (socket != kNoSocket) {
        ::closesocket(socketOf(socket));
        socket = kNoSocket;
    }
}

} // namespace peers
