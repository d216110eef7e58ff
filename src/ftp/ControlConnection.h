#pragma once
// The control connection: commands out, replies in (RFC 959 sections 4 and 5.3), every wait
// bounded. Once a wait runs out, the server closes the connection or sends what is not a reply,
// the connection is broken: it is closed, and its owner must drop it, because commands and
// replies can no longer be matched.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ftp/FtpReply.h"
#include "ftp/IdleWait.h"
#include "ftp/Socket.h"
#include "ftp/Tls.h"
#include "platform/Text.h"

namespace ftp {

class ControlConnection {
public:
    // `shownFromServer` prepares text of the server for an error message (the owner masks its
    // passwords there).
    ControlConnection(Socket socket, std::function<Text(const Text&)> shownFromServer)
        : socket_(std::move(socket)), shownFromServer_(std::move(shownFromServer)) {}

    const Socket& socket() const { return socket_; }
    bool broken() const { return broken_; }

    // Secures the connection with `layer` (after the server's 234 to AUTH TLS, RFC 4217 section
    // 4): the handshake within the reply limit. Throws FtpError and breaks the connection when it
    // fails, or when the server sent anything after its 234, which would be read as if it came
    // through TLS.
    void secure(std::unique_ptr<TlsLayer> layer, const IdleWait& wait);

    // A command holding CR, LF or NUL would let a file name or a user name inject further
    // commands: throws FtpError for such a command, naming only its verb (an argument may be a
    // password).
    static void refuseLineBreaks(const Text& command);

    // Sends `command` and its line end within the reply limit, after refuseLineBreaks.
    void send(const Text& command, const IdleWait& wait);

    // The next reply, a preliminary one (1xx) included, within `limit`. Throws FtpError and
    // breaks the connection when it does not come.
    FtpReply readReply(const IdleWait& wait, std::chrono::milliseconds limit);

    // The next reply that is not preliminary: 1xx replies are passed over, all within `limit`.
    FtpReply readFinalReply(const IdleWait& wait, std::chrono::milliseconds limit);

    // For a caller that polls the socket itself. A reply that arrived together with the one
    // before it waits in the buffer, where a poll does not see it: ask for it first.
    std::optional<FtpReply> bufferedReply();
    // After the socket became readable: takes what has arrived without waiting and returns a
    // reply once one is complete. Throws FtpError and breaks the connection like readReply.
    std::optional<FtpReply> receiveAvailable();

private:
    FtpReply read(const IdleWait& wait, std::chrono::milliseconds limit, bool final);
    // Waits for `events` until `deadline`; false when it passed. A wait that fails breaks the
    // connection, because the reply it was waiting for may still come.
    bool await(const IdleWait& wait, SocketEvent events, SteadyClock::time_point deadline);
    [[noreturn]] void breakWith(const Text& error);

    Socket socket_;
    std::function<Text(const Text&)> shownFromServer_;
    std::string received_; // bytes after the end of the reply being parsed
    ReplyParser parser_;
    bool broken_ = false;
};

} // namespace ftp
