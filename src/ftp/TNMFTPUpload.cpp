// The upload: one file through one passive data connection (RFC 959 section 3.2 and 4.1.3
// for STOR; RFC 2428 for EPSV).
//
// The bytes go out while the client also listens on the control connection, so that a final
// reply that arrives while data are still being sent ends the upload at once. After the last
// byte the client shuts down its sending side and lets the server close the connection: a plain
// close with bytes still unread on our side could end in a reset that costs the file its tail on
// the server. Only the server's final 226 or 250 makes the upload a success.

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "ftp/Connecting.h"
#include "ftp/FtpSession.h"
#include "ftp/PassivePort.h"
#include "ftp/TlsTrust.h"
#include "platform/FileHandle.h"
#include "platform/FileInfo.h"

namespace ftp {

namespace {

using platform::cz;

// Large enough that a loopback or LAN transfer is not slowed by the poll per chunk.
constexpr std::size_t kChunkBytes = 256 * 1024;
// Often enough for a display that moves, rarely enough that it costs nothing.
constexpr std::chrono::milliseconds kProgressInterval{250};

bool confirmsStore(const FtpReply& reply) {
    return reply.code == 226 || reply.code == 250;
}

class OpenFile {
public:
    explicit OpenFile(platform::FileHandle handle) : handle_(handle) {}
    ~OpenFile() {
        if (handle_ != platform::kNoFileHandle) {
            platform::closeFile(handle_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    platform::FileHandle handle() const { return handle_; }

private:
    platform::FileHandle handle_;
};

} // namespace

void TNMFTP::Session::Upload(const Text& localPath, const Text& remoteName) {
    guarded([&] {
        bytesSent_ = 0;
        storeAccepted_ = false;
        control();
        if (!client_.Passive) {
            fail(cz("Klient umí jen pasivní datová spojení: Passive musí být zapnuto."));
        }
        const Text store = "STOR " + remoteName;
        ControlConnection::refuseLineBreaks(store); // before any file or connection is opened
        const OpenFile file(platform::openFileForReading(localPath));
        // Only a regular file opens, so its size is what the upload must send.
        const auto info = file.handle() == platform::kNoFileHandle
                              ? std::nullopt
                              : platform::fileInfo(file.handle());
        if (!info) {
            fail(cz("Soubor ") + localPath + cz(" nelze otevřít pro čtení."));
        }
        Socket data = openDataConnection();
        try {
            sendCommand(store);
            const FtpReply reply = control_->readReply(wait_, client_.TimeLimits.reply);
            if (reply.kind() != 1) {
                fail(cz("Server odmítl uložit soubor ") + remoteName + ": " + shown(reply));
            }
            storeAccepted_ = true;
            if (tls_) {
                secureData(data);
            }
            if (send(data, file.handle(), info->size, localPath)) {
                awaitConfirmation(data, remoteName);
            }
        } catch (...) {
            data.abort(); // never let a cut upload look like a whole file to the server
            throw;
        }
    });
}

Socket TNMFTP::Session::openDataConnection() {
    // RFC 2428 section 3: EPSV names only a port, and works for both families; PASV (RFC 959
    // section 4.1.2) can name only an IPv4 address, but every IPv4 server knows it.
    const bool ipv6 = serverAddress_->isIpv6();
    const FtpReply reply = command(ipv6 ? "EPSV" : "PASV");
    const auto port = ipv6 ? portOfEpsvReply(reply) : portOfPasvReply(reply);
    if (!port) {
        fail(cz("Server nenabídl pasivní datové spojení: ") + shown(reply));
    }
    // The data connection goes to the control connection's own peer, whatever address the
    // reply names.
    const SocketAddress address = serverAddress_->withPort(*port);
    Text failure;
    Socket data = connectToAddress(address, wait_, failure);
    if (!data.isOpen()) {
        fail(cz("Nelze otevřít datové spojení na ") + address.text() + ": " + failure + ".");
    }
    return data;
}

void TNMFTP::Session::secureData(Socket& data) {
    // RFC 4217 section 7: the handshake on the data connection comes after the server has
    // answered the STOR (vsftpd accepts it only then). A full handshake instead of a resumed one
    // must show the control connection's certificate.
    data.startTls(tls_->dataLayer(*control_->socket().tls()));
    try {
        completeHandshake(data, wait_, client_.TimeLimits.reply, cz("datového spojení"));
    } catch (const FtpError& error) {
        data.abort();
        fail(error.message() + settleAfterCut());
    }
    try {
        requireSameCertificate(data.tls()->peer(), control_->socket().tls()->peer());
    } catch (const FtpError& error) {
        data.abort();
        fail(error.message() + settleAfterCut());
    }
}

bool TNMFTP::Session::send(Socket& data, platform::FileHandle file, std::int64_t fileSize,
                           const Text& localPath) {
    std::vector<char> buffer(kChunkBytes);
    std::size_t filled = 0;
    std::size_t offset = 0;
    std::int64_t read = 0;
    auto lastProgress = SteadyClock::now();
    auto lastReport = lastProgress;
    std::int64_t reported = -1;
    const auto report = [&] {
        if (client_.OnProgress && bytesSent_ != reported) {
            lastReport = SteadyClock::now();
            reported = bytesSent_;
            client_.OnProgress(bytesSent_, fileSize);
        }
    };
    report();
    for (;;) {
        if (offset == filled) {
            // A read that fails ends the file short, never at its end.
            const auto got = platform::readFile(file, buffer.data(), buffer.size());
            filled = got.value_or(0);
            offset = 0;
            read += static_cast<std::int64_t>(filled);
            if (filled == 0) {
                if (got && read >= fileSize) {
                    report();
                    return true;
                }
                data.abort();
                fail(cz("Soubor ") + localPath + cz(" se nepodařilo přečíst celý (přečteno ") +
                     std::to_string(read) + " z " + std::to_string(fileSize) + cz(" bajtů).") +
                     settleAfterCut());
            }
        }
        std::array<PollEntry, 2> entries{PollEntry{&control_->socket(), kReadable},
                                         PollEntry{&data, kWritable}};
        const auto reply =
            replyDuringTransfer(entries, lastProgress + client_.TimeLimits.stalledTransfer);
        if (reply && reply->kind() != 1) {
            if (confirmsStore(*reply)) {
                // The server ended the transfer itself and calls it good: the byte count tells
                // whether the whole file went out.
                data.close();
                return false;
            }
            data.abort();
            fail(cz("Server přerušil přenos po ") + std::to_string(bytesSent_) + cz(" bajtech: ") +
                 shown(*reply));
        }
        if (entries[1].ready) {
            const Socket::Transfer sent = data.send(buffer.data() + offset, filled - offset);
            if (sent.error != 0) {
                const Text reason = data.describe(sent.error); // before the abort ends its TLS
                data.abort();
                fail(cz("Datové spojení se přerušilo po ") + std::to_string(bytesSent_) +
                     cz(" bajtech: ") + reason + "." + settleAfterCut());
            }
            if (sent.bytes > 0) {
                offset += sent.bytes;
                bytesSent_ += static_cast<std::int64_t>(sent.bytes);
                lastProgress = SteadyClock::now();
                if (lastProgress - lastReport >= kProgressInterval) {
                    report();
                }
            }
        }
        if (SteadyClock::now() >= lastProgress + client_.TimeLimits.stalledTransfer) {
            data.abort();
            fail(cz("Přenos se zastavil: server nepřijal žádná data po dobu ") +
                 secondsText(client_.TimeLimits.stalledTransfer) + cz(" (odesláno ") +
                 std::to_string(bytesSent_) + cz(" bajtů).") + settleAfterCut());
        }
    }
}

void TNMFTP::Session::awaitConfirmation(Socket& data, const Text& remoteName) {
    data.shutdownSending();
    const auto deadline = SteadyClock::now() + client_.TimeLimits.finalReply;
    for (;;) {
        std::array<PollEntry, 2> entries{PollEntry{&control_->socket(), kReadable},
                                         PollEntry{&data, kReadable}};
        const auto reply =
            replyDuringTransfer(std::span(entries).first(data.isOpen() ? 2 : 1), deadline);
        if (reply && reply->kind() != 1) {
            data.close();
            if (!confirmsStore(*reply)) {
                fail(cz("Server nepřijal soubor ") + remoteName + ": " + shown(*reply));
            }
            return;
        }
        if (data.isOpen() && entries[1].ready) {
            // Nothing is expected from the server here; its end of the stream is.
            std::array<char, 4096> ignored{};
            const Socket::Transfer received = data.receive(ignored.data(), ignored.size());
            if (received.ended || received.error != 0) {
                data.close();
            }
        }
        if (SteadyClock::now() >= deadline) {
            data.abort();
            drop(); // its reply may still come: commands and replies would no longer match
            fail(cz("Server nepotvrdil přijetí souboru ") + remoteName + cz(" do ") +
                 secondsText(client_.TimeLimits.finalReply) + ".");
        }
    }
}

std::optional<FtpReply> TNMFTP::Session::replyDuringTransfer(std::span<PollEntry> entries,
                                                             SteadyClock::time_point deadline) {
    if (auto reply = control_->bufferedReply()) {
        return reply;
    }
    wait_.until(entries, deadline);
    return entries[0].ready ? control_->receiveAvailable() : std::nullopt;
}

Text TNMFTP::Session::settleAfterCut() {
    // The server answers a cut data connection with its final reply; read it, so that the
    // control connection stays in step for the next command. Without it the connection is
    // broken, and the failing operation drops it.
    try {
        return cz(" Server: ") + shown(control_->readFinalReply(wait_, client_.TimeLimits.reply));
    } catch (const FtpError&) {
        return {};
    }
}

} // namespace ftp
