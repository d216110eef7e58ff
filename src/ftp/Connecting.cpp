/*
 * Opens TCP connections one attempt at a time. connectToHost resolves a name and passes its
 * addresses to connectToAny, which tries each one through connectToAddress and gathers every
 * failure into one FtpError. completeHandshake then drives TLS on a connected socket step by step
 * until a single deadline, waiting for whichever event the TLS layer asks for.
 */
#include "ftp/Connecting.h"

#include "ftp/FtpError.h"
#include "ftp/Tls.h"

namespace ftp {

Socket connectToAddress(const SocketAddress& address, const IdleWait& wait, Text& failure) {
    Socket socket;
    // The connect starts without blocking. A nonzero error means it failed at once, and the socket
    // comes back not open.
    const int error = socket.startConnect(address);
    if (error != 0) {
        failure = describeSocketError(error);
        return socket;
    }
    // A non-blocking connect signals that it has finished by becoming writable. connectResult then
    // tells success from refusal.
    PollEntry entry{&socket, kWritable};
    const auto limit = wait.limits().connect;
    if (!wait.until({&entry, 1}, SteadyClock::now() + limit)) {
        failure = platform::cz("nepřipojeno do ") + secondsText(limit);
        // Closing the socket makes isOpen false, which is how connectToAny sees the failure.
        socket.close();
        return socket;
    }
    if (const int result = socket.connectResult(); result != 0) {
        failure = describeSocketError(result);
        socket.close();
    }
    return socket;
}

Socket connectToAny(const std::vector<SocketAddress>& addresses, const Text& what,
                    const Text& shown, const IdleWait& wait) {
    // Collects one entry per failed address, joined by "; ".
    Text failures;
    for (const SocketAddress& address : addresses) {
        Text failure;
        Socket socket = connectToAddress(address, wait, failure);
        if (socket.isOpen()) {
            return socket;
        }
        // The address is worth naming when the host is a name or has several addresses.
        const bool named = address.text() != shown || addresses.size() > 1;
        // For example, a name that resolves to two addresses, both refused, gives "addr1 –
        // reason1; addr2 – reason2". A single literal address equal to `shown` gives only the
        // reason.
        failures += (failures.empty() ? "" : "; ") +
                    (named ? address.text() + platform::cz(" – ") : Text()) + failure;
    }
    // Reached only after every address has failed. connectToHost never passes an empty list.
    throw FtpError(platform::cz("Nelze se připojit k ") + what + " " + shown + ": " + failures +
                   ".");
}

Socket connectToHost(const HostPort& target, const Text& what, const IdleWait& wait) {
    const Text shown = joinHostPort(target);
    // The resolver's error text is used only when it returned no address.
    const Resolution resolution = resolveHost(target.host, target.port);
    if (resolution.addresses.empty()) {
        throw FtpError(platform::cz("Nelze se připojit k ") + what + " " + shown + ": " +
                       resolution.error + ".");
    }
    return connectToAny(resolution.addresses, what, shown, wait);
}

void completeHandshake(Socket& socket, const IdleWait& wait, std::chrono::milliseconds limit,
                       const Text& what) {
    // One deadline covers the whole handshake, not each step of it.
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        const TlsProgress progress = socket.continueTls();
        if (progress == TlsProgress::Done) {
            return;
        }
        if (progress == TlsProgress::Failed) {
            throw FtpError(platform::cz("Šifrované spojení ") + what +
                           platform::cz(" se nepodařilo navázat: ") + socket.tls()->failure() +
                           ".");
        }
        // The layer says which event it needs next: readable for WantRead, writable otherwise.
        PollEntry entry{&socket, progress == TlsProgress::WantRead ? kReadable : kWritable};
        // The deadline also holds when the socket is ready every time: a handshake that asks
        // again and again must not keep the client here.
        if (!wait.until({&entry, 1}, deadline) || SteadyClock::now() >= deadline) {
            throw FtpError(platform::cz("Šifrované spojení ") + what +
                           platform::cz(" se nepodařilo navázat do ") + secondsText(limit) + ".");
        }
    }
}

} // namespace ftp
