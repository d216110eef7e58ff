// What a socket does above the system, the same on every system: TLS between the socket and its
// user once it is secured. The system's part is in posix/ or win/Socket.cpp.

#include "ftp/Socket.h"

#include <array>
#include <string>

#include "ftp/Tls.h"

namespace ftp {

// The socket's own bytes, as the TLS layer reads and writes them.
class SocketTransport final : public TlsTransport {
public:
    // Made on the stack for each TLS call; it lives only as long as that call and writes straight
    // to the system, bypassing the TLS layer.
    explicit SocketTransport(Socket& socket) : socket_(socket) {}
    SocketTransfer sendRaw(const char* data, std::size_t size) override {
        return socket_.systemSend(data, size);
    }
    SocketTransfer receiveRaw(char* buffer, std::size_t size) override {
        return socket_.systemReceive(buffer, size);
    }

private:
    Socket& socket_;
};

Socket::Socket() = default;

Socket::~Socket() {
    close();
}

Socket::Socket(Socket&& other) noexcept
    : handle_(other.handle_), tls_(std::move(other.tls_)), tlsClosing_(other.tlsClosing_) {
    // The moved-from socket no longer refers to the handle, so its destructor leaves the
    // connection alone.
    other.handle_ = kNoSocket;
    other.tlsClosing_ = false;
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The current connection and its TLS are closed before the other's are taken over.
        close();
        handle_ = other.handle_;
        tls_ = std::move(other.tls_);
        tlsClosing_ = other.tlsClosing_;
        other.handle_ = kNoSocket;
        other.tlsClosing_ = false;
    }
    return *this;
}

Socket::Transfer Socket::send(const char* data, std::size_t size) {
    if (!tls_) {
        return systemSend(data, size);
    }
    SocketTransport transport(*this);
    return tls_->write(transport, data, size);
}

Socket::Transfer Socket::receive(char* buffer, std::size_t size) {
    if (!tls_) {
        return systemReceive(buffer, size);
    }
    // A pending TLS close must go out before anything is read; until it can, receive reports
    // wouldBlock, and pollSockets adds kWritable so the caller wakes to retry.
    if (!finishTlsClose()) {
        Transfer waiting;
        waiting.wouldBlock = true;
        return waiting;
    }
    SocketTransport transport(*this);
    return tls_->read(transport, buffer, size);
}

void Socket::startTls(std::unique_ptr<TlsLayer> layer) {
    tls_ = std::move(layer);
    tlsClosing_ = false;
}

// Only after startTls: it uses tls_ without a check.
TlsProgress Socket::continueTls() {
    SocketTransport transport(*this);
    return tls_->handshake(transport);
}

Text Socket::describe(int error) const {
    // kTlsError has a reason only while TLS is on; otherwise it goes to the system's words.
    if (error == kTlsError && tls_) {
        return tls_->failure();
    }
    return describeSocketError(error);
}

void Socket::shutdownSending() {
    // Without TLS tlsClosing_ stays false and finishTlsClose returns true at once; with TLS the
    // shutdown waits until the close_notify is out.
    tlsClosing_ = tls_ != nullptr;
    if (finishTlsClose()) {
        systemShutdownSending();
    }
}

bool Socket::finishTlsClose() {
    if (!tlsClosing_) {
        return true;
    }
    SocketTransport transport(*this);
    const TlsProgress progress = tls_->close(transport);
    // Still under way: tlsClosing_ stays set, so the next receive or poll tries again.
    if (progress == TlsProgress::WantRead || progress == TlsProgress::WantWrite) {
        return false;
    }
    // Out, or impossible: either way the end of the stream follows.
    tlsClosing_ = false;
    systemShutdownSending();
    return true;
}

void Socket::close() {
    // The TLS layer is dropped before the system close, so no close_notify is sent.
    tls_.reset();
    tlsClosing_ = false;
    systemClose(false);
}

void Socket::abort() {
    tls_.reset();
    tlsClosing_ = false;
    systemClose(true);
}

Text describeSocketError(int error) {
    // Other falls through to the generic text with the number, "chyba systému N (...)".
    switch (socketFailureOf(error)) {
    case SocketFailure::Refused:
        return platform::cz("spojení odmítnuto");
    case SocketFailure::TimedOut:
        return platform::cz("vypršel časový limit systému");
    case SocketFailure::NetworkUnreachable:
        return platform::cz("síť je nedosažitelná");
    case SocketFailure::HostUnreachable:
        return platform::cz("počítač je nedosažitelný");
    case SocketFailure::Reset:
        return platform::cz("spojení přerušila druhá strana");
    case SocketFailure::ClosedByPeer:
        return platform::cz("spojení uzavřela druhá strana");
    case SocketFailure::AddressNotAvailable:
        return platform::cz("adresa není dostupná");
    case SocketFailure::FamilyNotSupported:
        return platform::cz("tento druh adresy systém nepodporuje");
    case SocketFailure::Other:
        break;
    }
    return platform::cz("chyba systému ") + std::to_string(error) + " (" + systemErrorText(error) +
           ")";
}

Text describeResolveFailure(ResolveFailure failure, const Text& systemWords) {
    switch (failure) {
    case ResolveFailure::NoSuchName:
        return platform::cz("název nelze přeložit na adresu");
    case ResolveFailure::TryAgain:
        return platform::cz("překlad názvu se dočasně nezdařil");
    case ResolveFailure::NoAddress:
        return platform::cz("název nemá žádnou adresu IPv4 ani IPv6");
    case ResolveFailure::Other:
        break;
    }
    return platform::cz("překlad názvu se nezdařil (") + systemWords + ")";
}

int pollSockets(std::span<PollEntry> entries, int milliseconds) {
    // Bytes that TLS has already decrypted make a socket readable whatever the system says; a
    // TLS call that could not go on may wait for the other direction than its caller.
    int ready = 0;
    for (PollEntry& entry : entries) {
        const TlsLayer* tls = entry.socket->tls_.get();
        // Only entries that asked for reading count; when any is ready this returns without asking
        // the system and without waiting.
        entry.ready = tls && tls->pending() ? entry.wanted & kReadable : 0u;
        ready += entry.ready != 0;
    }
    if (ready > 0) {
        return ready;
    }
    // asked keeps the caller's bits for up to four entries, so they can be restored whatever the
    // system reports.
    std::array<unsigned, 4> asked{};
    for (std::size_t i = 0; i < entries.size() && i < asked.size(); ++i) {
        const TlsLayer* tls = entries[i].socket->tls_.get();
        asked[i] = entries[i].wanted;
        // Adds kWritable while a close is pending, otherwise the direction the last TLS call
        // needs.
        if (tls && (tls->waitsFor() != 0 || entries[i].socket->tlsClosing_)) {
            entries[i].wanted |= entries[i].socket->tlsClosing_ ? kWritable : tls->waitsFor();
        }
    }
    const int count = Socket::systemPoll(entries, milliseconds);
    if (count <= 0) {
        // On a timeout or failed wait the caller's bits are restored unchanged.
        for (std::size_t i = 0; i < entries.size() && i < asked.size(); ++i) {
            entries[i].wanted = asked[i];
        }
        return count;
    }
    ready = 0;
    for (std::size_t i = 0; i < entries.size() && i < asked.size(); ++i) {
        // What TLS waited for has come: the caller's next call goes on.
        if (entries[i].ready != 0 && entries[i].wanted != asked[i]) {
            // A receive blocked on TLS wanting to write: asked kReadable, polled
            // kReadable|kWritable; writable then yields kReadable, so the caller retries its
            // receive.
            entries[i].ready = asked[i];
        }
        entries[i].wanted = asked[i];
        // Bits the caller did not ask for are never reported.
        entries[i].ready &= asked[i];
        ready += entries[i].ready != 0;
    }
    return ready;
}

} // namespace ftp
