// The FTP client's sockets on Windows: Winsock 2, started once for the whole program; sockets
// that never block (FIONBIO) and are not inherited by child processes; the wait with WSAPoll.
// Errors are Winsock's own codes (WSAGetLastError), worded in Czech as on other systems.

#include "ftp/Socket.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which it needs.
#include "platform/win/WinApi.h"

namespace ftp {

namespace {

// Reads the SocketAddress's raw storage bytes as a sockaddr, so its sa_family can decide the kind
// of socket to make.
const sockaddr* asSockaddr(const unsigned char* storage) {
    return reinterpret_cast<const sockaddr*>(storage);
}

// handle_ keeps the Winsock SOCKET in an integer of pointer width; this turns it back for the
// Winsock calls.
SOCKET socketOf(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

// Winsock for the whole program, started by the first call that needs it and ended when the
// program ends. 0, or the error that kept it from starting.
int winsockStarted() {
    // A function-local static: it is built on the first call and destroyed at program exit, and
    // C++ makes that first build safe between threads. Its error is kept, so a failed start is
    // never retried and every later call returns the same code. WSACleanup runs only after a
    // successful WSAStartup.
    struct Winsock {
        int error = 0;
        Winsock() {
            WSADATA data{};
            error = ::WSAStartup(MAKEWORD(2, 2), &data);
        }
        ~Winsock() {
            if (error == 0) {
                ::WSACleanup();
            }
        }
    };
    static const Winsock winsock;
    return winsock.error;
}

// The call did nothing yet and may be repeated: the socket is not ready.
bool wouldBlock(int error) {
    // An interrupted call is treated like "would block": nothing was moved, so the caller can
    // retry.
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

// Winsock takes and gives at most INT_MAX bytes a call.
int chunk(std::size_t size) {
    // For example, a 3 GiB buffer goes as INT_MAX bytes, and the count in the Transfer then shows
    // that less than `size` went.
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

// EAI_NONAME and EAI_NODATA both mean the name has no entry; only EAI_AGAIN is reported as worth
// retrying.
ResolveFailure resolveFailureOf(int status) {
    if (status == EAI_NONAME || status == EAI_NODATA) {
        return ResolveFailure::NoSuchName;
    }
    return status == EAI_AGAIN ? ResolveFailure::TryAgain : ResolveFailure::Other;
}

// Before Windows 10 version 2004, WSAPoll says nothing when a connection attempt fails. select
// tells, among its exceptions, and leaves the error to connectResult (reading SO_ERROR here
// would clear it), so that a refusal ends the wait within one slice there too.
bool connectFailed(SOCKET socket) {
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(socket, &failed);
    timeval now{0, 0};
    // The timeout of zero makes select return at once. One socket is in the set, so 1 means it
    // failed; SOCKET_ERROR counts as no failure.
    return ::select(0, nullptr, nullptr, &failed, &now) == 1;
}

} // namespace

// The result holds either an error text or the addresses in the resolver's order. AF_UNSPEC asks
// for both IPv4 and IPv6.
Resolution resolveHost(const Text& host, std::uint16_t port) {
    Resolution result;
    if (const int error = winsockStarted(); error != 0) {
        result.error = describeSocketError(error);
        return result;
    }
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is the port as decimal text, so no service-name lookup is made.
    hints.ai_flags = AI_NUMERICSERV;
    ADDRINFOW* found = nullptr;
    const std::wstring name = platform::win::wide(host);
    const std::wstring service = std::to_wstring(port);
    const int status = ::GetAddrInfoW(name.c_str(), service.c_str(), &hints, &found);
    if (status != 0) {
        result.error = describeResolveFailure(resolveFailureOf(status), systemErrorText(status));
        return result;
    }
    // Entries of other families, or entries longer than storage_, are skipped. If every entry is
    // skipped, NoAddress is reported below.
    for (const ADDRINFOW* entry = found; entry; entry = entry->ai_next) {
        if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
            entry->ai_addrlen <= sizeof(SocketAddress::storage_)) {
            SocketAddress address;
            std::memcpy(address.storage_, entry->ai_addr, entry->ai_addrlen);
            address.length_ = static_cast<unsigned>(entry->ai_addrlen);
            result.addresses.push_back(address);
        }
    }
    ::FreeAddrInfoW(found);
    if (result.addresses.empty()) {
        result.error = describeResolveFailure(ResolveFailure::NoAddress);
    }
    return result;
}

// Returns 0 when the connection is made, or is still under way; otherwise it returns the Winsock
// error and the socket is closed. Only after a wait for writable should connectResult be read. The
// first close() keeps at most one socket per object.
int Socket::startConnect(const SocketAddress& address) {
    close();
    if (const int error = winsockStarted(); error != 0) {
        return error;
    }
    const int family = asSockaddr(address.storage_)->sa_family;
    // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the socket.
    const SOCKET handle = ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                       WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle == INVALID_SOCKET) {
        return ::WSAGetLastError();
    }
    // The handle is stored before ioctlsocket, so that close() on the failure path closes it.
    handle_ = static_cast<std::intptr_t>(handle);
    u_long nonBlocking = 1;
    // Without blocking, connect returns at once and the wait is done later by systemPoll.
    if (::ioctlsocket(handle, FIONBIO, &nonBlocking) != 0) {
        const int error = ::WSAGetLastError();
        close();
        return error;
    }
    if (::connect(handle, asSockaddr(address.storage_), static_cast<int>(address.length_)) == 0) {
        return 0;
    }
    // Winsock says "would block" where POSIX says "in progress".
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
        return 0;
    }
    close();
    return error;
}

// Reading SO_ERROR clears it, so it can be read once for each attempt: 0 means connected. When
// getsockopt itself fails, its own error is returned.
int Socket::connectResult() const {
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(socketOf(handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                     &length) != 0) {
        return ::WSAGetLastError();
    }
    return error;
}

// One send: bytes may be fewer than size, or it reports would-block or the error.
Socket::Transfer Socket::systemSend(const char* data, std::size_t size) {
    Transfer result;
    const int sent = ::send(socketOf(handle_), data, chunk(size), 0);
    if (sent != SOCKET_ERROR) {
        result.bytes = static_cast<std::size_t>(sent);
    } else if (const int error = ::WSAGetLastError(); wouldBlock(error)) {
        result.wouldBlock = true;
    } else {
        result.error = error;
    }
    return result;
}

Socket::Transfer Socket::systemReceive(char* buffer, std::size_t size) {
    Transfer result;
    const int received = ::recv(socketOf(handle_), buffer, chunk(size), 0);
    if (received > 0) {
        result.bytes = static_cast<std::size_t>(received);
    } else if (received == 0) {
        result.ended = true;
    } else if (const int error = ::WSAGetLastError(); wouldBlock(error)) {
        result.wouldBlock = true;
    } else {
        result.error = error;
    }
    return result;
}

// A missing socket counts as closed. If the zero-timeout poll finds nothing readable, the
// connection is taken as open.
bool Socket::peerHasClosed() const {
    if (handle_ == kNoSocket) {
        return true;
    }
    WSAPOLLFD entry{socketOf(handle_), POLLRDNORM, 0};
    if (::WSAPoll(&entry, 1, 0) <= 0) {
        return false;
    }
    if (entry.revents & (POLLERR | POLLNVAL)) {
        return true;
    }
    char byte = 0;
    // MSG_PEEK leaves the byte for the next systemReceive. If pending data is there, the peer has
    // not closed; a 0 means an orderly close, and a hard error means the connection is gone.
    const int peeked = ::recv(socketOf(handle_), &byte, 1, MSG_PEEK);
    return peeked == 0 || (peeked == SOCKET_ERROR && !wouldBlock(::WSAGetLastError()));
}

// Half-close: the peer sees the end of the stream, and this side can still receive.
void Socket::systemShutdownSending() {
    if (handle_ != kNoSocket) {
        ::shutdown(socketOf(handle_), SD_SEND);
    }
}

// With reset, SO_LINGER {on, 0 seconds} makes closesocket abort the connection with a reset and
// drop unsent data, where a plain close would end it in order. Clearing handle_ makes a second
// call do nothing.
void Socket::systemClose(bool reset) {
    if (handle_ == kNoSocket) {
        return;
    }
    if (reset) {
        const linger noLinger{1, 0};
        ::setsockopt(socketOf(handle_), SOL_SOCKET, SO_LINGER,
                     reinterpret_cast<const char*>(&noLinger), sizeof noLinger);
    }
    ::closesocket(socketOf(handle_));
    handle_ = kNoSocket;
}

// getpeername fails when there is no connected socket; length goes in as the size of storage_ and
// comes out as the address's real length.
std::optional<SocketAddress> Socket::peerAddress() const {
    SocketAddress address;
    int length = sizeof address.storage_;
    if (::getpeername(socketOf(handle_), reinterpret_cast<sockaddr*>(address.storage_), &length) !=
        0) {
        return std::nullopt;
    }
    address.length_ = static_cast<unsigned>(length);
    return address;
}

int Socket::systemPoll(std::span<PollEntry> entries, int milliseconds) {
    // At most four sockets are waited on together, with no allocation.
    std::array<WSAPOLLFD, 4> handles{};
    if (entries.size() > handles.size()) {
        return -WSAEINVAL;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        handles[i].fd = socketOf(entries[i].socket->handle_);
        // WSAPoll refuses the priority bands that POLLIN includes on some versions: the normal
        // data alone.
        handles[i].events = static_cast<short>(((entries[i].wanted & kReadable) ? POLLRDNORM : 0) |
                                               ((entries[i].wanted & kWritable) ? POLLWRNORM : 0));
    }
    const int count = ::WSAPoll(handles.data(), static_cast<ULONG>(entries.size()), milliseconds);
    if (count == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        // An interrupted wait returns 0, as a timeout does. Errors are negated so they cannot be
        // mistaken for a count of ready entries.
        return error == WSAEINTR ? 0 : -error;
    }
    int ready = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const short events = handles[i].revents;
        unsigned bits = 0;
        // On error, hang-up or an invalid socket, every wanted bit is reported, so that the
        // caller's next read, write or connectResult meets the failure instead of waiting on.
        if (events & (POLLERR | POLLHUP | POLLNVAL)) {
            bits = entries[i].wanted;
        } else {
            bits =
                ((events & POLLRDNORM) ? kReadable : 0u) | ((events & POLLWRNORM) ? kWritable : 0u);
        }
        // Only a socket waiting for writable with nothing reported needs select. For example, a
        // refused connection on an older Windows gives revents 0; connectFailed then makes ready
        // equal kWritable.
        if (bits == 0 && (entries[i].wanted & kWritable) && connectFailed(handles[i].fd)) {
            bits = entries[i].wanted;
        }
        entries[i].ready = bits & entries[i].wanted;
        // This counts entries that have any ready bit, not the bits themselves.
        ready += entries[i].ready != 0;
    }
    return ready;
}

// Any code not listed, such as WSAENOTCONN, becomes Other.
SocketFailure socketFailureOf(int error) {
    switch (error) {
    case WSAECONNREFUSED:
        return SocketFailure::Refused;
    case WSAETIMEDOUT:
        return SocketFailure::TimedOut;
    case WSAENETUNREACH:
        return SocketFailure::NetworkUnreachable;
    case WSAEHOSTUNREACH:
        return SocketFailure::HostUnreachable;
    case WSAECONNRESET:
        return SocketFailure::Reset;
    case WSAECONNABORTED:
        return SocketFailure::ClosedByPeer;
    case WSAEADDRNOTAVAIL:
        return SocketFailure::AddressNotAvailable;
    case WSAEAFNOSUPPORT:
        return SocketFailure::FamilyNotSupported;
    default:
        return SocketFailure::Other;
    }
}

// The system's own words (in the system's language), or "" when it has none.
Text systemErrorText(int error) {
    wchar_t* message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `message`,
    // which LocalFree releases below. Language 0 lets the system choose.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // If the call fails, length is 0 and message stays null, which gives an empty view.
    std::wstring_view text(message ? message : L"", length);
    // This trims the trailing line break, spaces and final dot; for example, "text.\r\n" becomes
    // "text".
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.remove_suffix(1);
    }
    // The conversion comes before LocalFree, because `text` points into the system's buffer.
    const std::string utf8 = platform::win::utf8Of(text);
    ::LocalFree(message);
    return platform::fromUtf8Lossy(utf8);
}

} // namespace ftp
