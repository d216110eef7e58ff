#pragma once
// The FTP client's inside: one control connection at a time, the commands and replies on it, the
// data connection of an upload, and the wait that lets the window breathe. TNMFTP's operations
// are this class's; TNMFTP keeps the properties, which every operation reads afresh.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "ftp/ControlConnection.h"
#include "ftp/FtpReply.h"
#include "ftp/IdleWait.h"
#include "ftp/Socket.h"
#include "ftp/TNMFTP.h"
#include "ftp/Tls.h"
#include "platform/FileHandle.h"

namespace ftp {

class TNMFTP::Session {
public:
    explicit Session(TNMFTP& client);

    // TNMFTP's operations, as TNMFTP.h describes them.
    void Connect();
    void Mode(int mode);
    bool Connected();
    void Upload(const Text& localPath, const Text& remoteName);
    std::optional<std::int64_t> Size(const Text& remoteName);
    std::optional<bool> Exists(const Text& remoteName);
    void Rename(const Text& from, const Text& to);
    void Delete(const Text& remoteName);
    void Disconnect();

    std::int64_t bytesSent() const { return bytesSent_; }
    bool storeAccepted() const { return storeAccepted_; }

private:
    struct Settings {
        Text host, user, password, proxy, proxyUser, proxyPassword;
        int port = 0, proxyPort = 0;
        bool proxyLogin = false;
        TFirewallType proxyStyle = TFirewallType::FtOpen;
        TFtpEncoding encoding = TFtpEncoding::Windows1250;
        bool tls = false;
        Text fingerprint; // normalised
        bool operator==(const Settings&) const = default;
    };
    Settings currentSettings() const;
    bool stillAnswers();
    void open(const Settings& settings);
    void connectControl(Socket socket);
    void greet(const Text& peer);
    // AUTH TLS on the control connection and the handshake, the certificate checked for `host`.
    void secure(const Settings& settings, const Text& host, bool throughProxy);
    // After the log-in: no buffer (PBSZ 0) and private data connections (PROT P).
    void protectData();
    // Secures the data connection of an upload (after the server accepted the STOR).
    void secureData(Socket& data);
    // Throws FtpLogInRefused when the peer refuses.
    void logIn(const Text& user, const Text& password, bool atProxy);
    ControlConnection& control();
    // Sends a command line in the client's encoding.
    void sendCommand(const Text& line);
    FtpReply command(const Text& line);
    // The server's reply to SIZE for `remoteName`.
    FtpReply sizeReply(const Text& remoteName);
    Socket openDataConnection();
    // Sends the file; true when all of it went out, false when the server confirmed early.
    bool send(Socket& data, platform::FileHandle file, std::int64_t fileSize,
              const Text& localPath);
    void awaitConfirmation(Socket& data, const Text& remoteName);
    // Waits for the entries (the control connection first) until `deadline`; a reply of the
    // server when one is complete.
    std::optional<FtpReply> replyDuringTransfer(std::span<PollEntry> entries,
                                                SteadyClock::time_point deadline);
    // After the client cut a transfer: " Server: <final reply>", or nothing when the reply does
    // not come (the connection is then broken).
    Text settleAfterCut();
    [[noreturn]] void fail(const Text& error);
    void drop();
    // A reply for an error message, read in the client's encoding. A server may repeat what it
    // was sent, so every password in any text of the server is masked, in either encoding.
    Text shown(const FtpReply& reply) const;
    Text withoutPasswords(Text text) const;
    // Runs an operation; on a failure drops a connection that can no longer be used.
    void guarded(const std::function<void()>& operation);

    TNMFTP& client_; // its properties are read at every operation
    IdleWait wait_;
    std::unique_ptr<ControlConnection> control_;
    std::unique_ptr<TlsClient> tls_;             // from the start of a connection with TLS
    std::optional<SocketAddress> serverAddress_; // the control connection's peer
    Settings connectedWith_;
    std::int64_t bytesSent_ = 0;
    bool storeAccepted_ = false;
};

} // namespace ftp
