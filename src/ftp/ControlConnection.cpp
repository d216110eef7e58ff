/*
 * Carries FTP commands and replies over one socket. send writes a command line in pieces as the
 * socket accepts them. read loops over receiveAvailable, which first returns any reply already
 * complete in received_ and only then reads more bytes. Every failure goes through breakWith,
 * which marks the connection broken, closes the socket and throws.
 */
#include "ftp/ControlConnection.h"

#include <array>

#include "ftp/Connecting.h"
#include "ftp/FtpError.h"

namespace ftp {

void ControlConnection::refuseLineBreaks(const Text& command) {
    // The explicit length 3 puts the NUL into the view; a plain literal would end before it.
    if (command.find_first_of(std::string_view("\r\n\0", 3)) != Text::npos) {
        // The verb ends at the first space or line break. For example, "USER a\r\nPASS b" is
        // reported as "USER".
        const Text verb = command.substr(0, command.find_first_of(std::string_view(" \r\n\0", 4)));
        throw FtpError(platform::cz("Příkaz ") + verb +
                       platform::cz(" nelze odeslat: jeho údaje obsahují znak konce řádku."));
    }
}

void ControlConnection::send(const Text& command, const IdleWait& wait) {
    refuseLineBreaks(command);
    const Text line = command + "\r\n"; // RFC 959 section 4.1: a command ends with CR LF
    // Every piece of the line shares this one deadline.
    const auto deadline = SteadyClock::now() + wait.limits().reply;
    std::size_t sent = 0;
    while (sent < line.size()) {
        const Socket::Transfer result = socket_.send(line.data() + sent, line.size() - sent);
        if (result.error != 0) {
            breakWith(platform::cz("Spojení se serverem selhalo: ") +
                      socket_.describe(result.error));
        }
        // Bytes accepted are counted before wouldBlock is checked, so a partly accepted piece is
        // not sent again.
        sent += result.bytes;
        if (result.wouldBlock) {
            if (!await(wait, kWritable, deadline)) {
                breakWith(platform::cz("Server nepřijal příkaz do ") +
                          secondsText(wait.limits().reply) + ".");
            }
        }
    }
}

void ControlConnection::secure(std::unique_ptr<TlsLayer> layer, const IdleWait& wait) {
    // received_ holds bytes read after the 234 reply. Such bytes arrived unencrypted, before the
    // handshake.
    if (!received_.empty()) {
        breakWith(platform::cz("Server poslal po souhlasu s AUTH TLS další data nešifrovaně."));
    }
    socket_.startTls(std::move(layer));
    try {
        // The handshake gets the reply limit. Its FtpError is thrown again through breakWith, so
        // the connection is also marked broken.
        completeHandshake(socket_, wait, wait.limits().reply, platform::cz("se serverem"));
    } catch (const FtpError& error) {
        breakWith(error.message());
    }
}

FtpReply ControlConnection::readReply(const IdleWait& wait, std::chrono::milliseconds limit) {
    return read(wait, limit, false);
}

FtpReply ControlConnection::readFinalReply(const IdleWait& wait, std::chrono::milliseconds limit) {
    return read(wait, limit, true);
}

FtpReply ControlConnection::read(const IdleWait& wait, std::chrono::milliseconds limit,
                                 bool final) {
    // The deadline is checked after every receive as well: a server that sends a byte now and
    // then, or preliminary replies without end, must not keep the client waiting past it.
    const auto deadline = SteadyClock::now() + limit;
    for (;;) {
        if (auto reply = receiveAvailable()) {
            // Kind 1 is a preliminary 1xx reply. When `final` is set, such a reply is dropped and
            // the loop goes on to the next one.
            if (!final || reply->kind() != 1) {
                return *reply;
            }
        } else {
            // The result is not needed here, because the deadline check below catches a wait that
            // ran out.
            await(wait, kReadable, deadline);
        }
        if (SteadyClock::now() >= deadline) {
            breakWith(platform::cz("Server neodpověděl do ") + secondsText(limit) + ".");
        }
    }
}

std::optional<FtpReply> ControlConnection::receiveAvailable() {
    // An earlier receive may already hold a complete reply, so it is returned before the socket is
    // read again.
    if (auto reply = bufferedReply()) {
        return reply;
    }
    std::array<char, 4096> chunk{};
    const Socket::Transfer result = socket_.receive(chunk.data(), chunk.size());
    if (result.ended) {
        breakWith(platform::cz("Server ukončil spojení."));
    }
    if (result.error != 0) {
        breakWith(platform::cz("Spojení se serverem selhalo: ") + socket_.describe(result.error));
    }
    received_.append(chunk.data(), result.bytes);
    return bufferedReply();
}

std::optional<FtpReply> ControlConnection::bufferedReply() {
    // consume returns how many bytes the parser took. Only those are erased, so the start of a
    // following reply stays in received_.
    received_.erase(0, parser_.consume(received_));
    if (parser_.state() == ReplyParser::State::Invalid) {
        breakWith(shownFromServer_(parser_.error())); // it may quote the server
    }
    if (parser_.state() == ReplyParser::State::Incomplete) {
        return std::nullopt;
    }
    FtpReply reply = parser_.reply();
    // The reset comes after the reply is copied and readies the parser for the next reply.
    parser_.reset();
    return reply;
}

bool ControlConnection::await(const IdleWait& wait, SocketEvent events,
                              SteadyClock::time_point deadline) {
    PollEntry entry{&socket_, events};
    try {
        // An FtpError from the wait itself is turned into a break of the connection.
        return wait.until({&entry, 1}, deadline);
    } catch (const FtpError& error) {
        breakWith(error.message());
    }
}

void ControlConnection::breakWith(const Text& error) {
    // broken_ is set before the throw, so an owner that catches the error sees broken() as true.
    broken_ = true;
    socket_.close();
    throw FtpError(error);
}

} // namespace ftp
