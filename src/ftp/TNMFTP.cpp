// TNMFTP's properties and operations, and the session behind them: connecting directly or
// through the proxy, logging in, the commands of one connection and the masking of passwords.

#include "ftp/TNMFTP.h"

#include <string>

#include "ftp/Connecting.h"
#include "ftp/Decimal.h"
#include "ftp/FtpSession.h"
#include "ftp/HostPort.h"
#include "ftp/TlsTrust.h"

namespace ftp {

namespace {

using platform::cz;

// A port property as the system holds it (an integer) checked for TCP: 1 to 65535.
std::optional<std::uint16_t> tcpPort(int value) {
    if (value < 1 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// The target of a connection: `server` with its own port, else with `port`.
HostPort targetOf(const Text& server, int port, const Text& what) {
    if (server.empty()) {
        throw FtpError(cz("Není zadána adresa ") + what + ".");
    }
    auto target = splitHostPort(server, 0);
    if (!target) {
        throw FtpError(cz("Adresa ") + what + " \"" + server + cz("\" není platná."));
    }
    if (target->port == 0) {
        const auto defaultPort = tcpPort(port);
        if (!defaultPort) {
            throw FtpError(cz("Port ") + what + " " + std::to_string(port) + cz(" není platný."));
        }
        target->port = *defaultPort;
    }
    return *target;
}

} // namespace

TFtpEncoding FtpEncodingNamed(const Text& name) {
    const Text lower = platform::toLowerCp1250(name);
    return lower == "utf-8" || lower == "utf8" ? TFtpEncoding::Utf8 : TFtpEncoding::Windows1250;
}

TNMFTP::TNMFTP() : session_(std::make_unique<Session>(*this)) {}

TNMFTP::~TNMFTP() = default;

void TNMFTP::Connect() {
    session_->Connect();
}

void TNMFTP::Mode(int mode) {
    session_->Mode(mode);
}

bool TNMFTP::Connected() {
    return session_->Connected();
}

void TNMFTP::Upload(const Text& localPath, const Text& remoteName) {
    session_->Upload(localPath, remoteName);
}

std::int64_t TNMFTP::BytesSentInLastUpload() const {
    return session_->bytesSent();
}

bool TNMFTP::StoreAcceptedInLastUpload() const {
    return session_->storeAccepted();
}

std::optional<std::int64_t> TNMFTP::Size(const Text& remoteName) {
    return session_->Size(remoteName);
}

std::optional<bool> TNMFTP::Exists(const Text& remoteName) {
    return session_->Exists(remoteName);
}

void TNMFTP::Rename(const Text& from, const Text& to) {
    session_->Rename(from, to);
}

void TNMFTP::Delete(const Text& remoteName) {
    session_->Delete(remoteName);
}

void TNMFTP::Disconnect() {
    session_->Disconnect();
}

TNMFTP::Session::Session(TNMFTP& client)
    : client_(client), wait_(client.TimeLimits, client.OnIdle) {}

void TNMFTP::Session::Connect() {
    guarded([&] {
        const Settings wanted = currentSettings();
        if (control_) {
            if (wanted == connectedWith_ && stillAnswers()) {
                return;
            }
            Disconnect();
        }
        try {
            open(wanted);
        } catch (...) {
            drop();
            throw;
        }
        connectedWith_ = wanted;
    });
}

void TNMFTP::Session::Mode(int mode) {
    guarded([&] {
        if (mode != MODE_BYTE) {
            fail(cz("Režim přenosu ") + std::to_string(mode) + cz(" klient nepodporuje."));
        }
        // RFC 959 section 3.1.1.4: the local type with a byte size of 8 is an exact copy of the
        // bytes, and so is the image type (section 3.1.1.3) on every machine of 8-bit bytes.
        FtpReply reply = command("TYPE L 8");
        if (reply.code == 500 || reply.code == 501 || reply.code == 504) {
            reply = command("TYPE I");
        }
        if (reply.kind() != 2) {
            fail(cz("Server odmítl binární režim přenosu: ") + shown(reply));
        }
    });
}

bool TNMFTP::Session::Connected() {
    if (control_ && control_->socket().peerHasClosed()) {
        drop();
    }
    return control_ != nullptr;
}

std::optional<std::int64_t> TNMFTP::Session::Size(const Text& remoteName) {
    const FtpReply reply = sizeReply(remoteName);
    if (reply.code != 213) {
        return std::nullopt;
    }
    Text digits = reply.lastText();
    digits.erase(0, digits.find_first_not_of(' '));
    digits.erase(digits.find_last_not_of(' ') + 1);
    constexpr std::size_t kMaxDigits = 18; // fits an int64
    if (const auto number = decimalNumber(digits, kMaxDigits)) {
        return static_cast<std::int64_t>(*number);
    }
    return std::nullopt;
}

std::optional<bool> TNMFTP::Session::Exists(const Text& remoteName) {
    // RFC 3659 section 4.2: 550 when the file does not exist (or its size cannot be had).
    const int code = sizeReply(remoteName).code;
    if (code == 213 || code == 550) {
        return code == 213;
    }
    return std::nullopt;
}

void TNMFTP::Session::Rename(const Text& from, const Text& to) {
    guarded([&] {
        // RFC 959 section 4.1.3: RNFR is answered 350 (pending), RNTO 250. Only after a 350 has
        // the server taken the name to rename.
        const FtpReply pending = command("RNFR " + from);
        const FtpReply reply = pending.code == 350 ? command("RNTO " + to) : pending;
        if (pending.code != 350 || reply.kind() != 2) {
            fail(cz("Server odmítl přejmenovat soubor ") + from + " na " + to + ": " +
                 shown(reply));
        }
    });
}

void TNMFTP::Session::Delete(const Text& remoteName) {
    guarded([&] {
        const FtpReply reply = command("DELE " + remoteName);
        if (reply.kind() != 2) {
            fail(cz("Server odmítl smazat soubor ") + remoteName + ": " + shown(reply));
        }
    });
}

void TNMFTP::Session::Disconnect() {
    if (!control_) {
        return;
    }
    try {
        // RFC 959 section 4.1.1: QUIT; the server answers 221 and closes.
        control_->send("QUIT", wait_);
        control_->readFinalReply(wait_, client_.TimeLimits.quit);
    } catch (const FtpError&) {
        // The connection goes away in any case.
    }
    drop();
}

TNMFTP::Session::Settings TNMFTP::Session::currentSettings() const {
    Settings settings;
    settings.host = client_.Host;
    settings.user = client_.UserID;
    settings.password = client_.Password;
    settings.port = client_.Port;
    settings.proxyStyle = client_.FirewallType;
    settings.encoding = client_.Encoding;
    settings.tls = client_.UseTls;
    if (client_.UseTls && !client_.TlsFingerprint.empty()) {
        // Checked when connecting; one that is not a fingerprint stays as written, to be refused.
        settings.fingerprint =
            normalizedFingerprint(client_.TlsFingerprint).value_or(client_.TlsFingerprint);
    }
    if (!client_.Proxy.empty()) {
        settings.proxy = client_.Proxy;
        settings.proxyPort = client_.ProxyPort;
        settings.proxyLogin = client_.FWAuthenticate;
        if (client_.FWAuthenticate) {
            settings.proxyUser = client_.FWUserID;
            settings.proxyPassword = client_.FWPassword;
        }
    }
    return settings;
}

bool TNMFTP::Session::stillAnswers() {
    try {
        return command("NOOP").kind() == 2; // RFC 959 section 4.1.3
    } catch (const FtpError&) {
        drop();
        return false;
    }
}

void TNMFTP::Session::open(const Settings& settings) {
    const HostPort server = targetOf(settings.host, settings.port, cz("FTP serveru"));
    if (settings.tls && !settings.fingerprint.empty() &&
        !normalizedFingerprint(settings.fingerprint)) {
        fail(cz("Otisk certifikátu serveru \"") + settings.fingerprint +
             cz("\" není otisk SHA-256 (64 šestnáctkových číslic, dvojice lze oddělit "
                "dvojtečkou)."));
    }
    if (settings.tls) {
        // Before connecting: where TLS cannot be had, nothing goes out, not even in clear text.
        Text failure;
        tls_ = TlsClient::make(failure);
        if (!tls_) {
            fail(cz("Šifrované spojení (FTPS) nelze připravit: ") + failure + ".");
        }
    }
    if (settings.proxy.empty()) {
        connectControl(connectToHost(server, cz("serveru"), wait_));
        greet(cz("Server"));
        if (settings.tls) {
            secure(settings, server.host, false);
        }
    } else {
        const HostPort proxy = targetOf(settings.proxy, settings.proxyPort, cz("proxy serveru"));
        connectControl(connectToHost(proxy, cz("proxy serveru"), wait_));
        greet(cz("Proxy server"));
        if (settings.proxyLogin) {
            logIn(settings.proxyUser, settings.proxyPassword, true);
        }
        // The proxy is told the server as the settings hold it; a port that only the Port
        // property gives is added.
        const bool portInName = splitHostPort(settings.host, 0)->port != 0;
        const Text name = portInName || server.port == 21 ? settings.host : joinHostPort(server);
        const FtpReply reply = command("OPEN " + name);
        if (reply.kind() != 2 && reply.kind() != 3) {
            fail(cz("Proxy server nemůže otevřít spojení se serverem ") + name + ": " +
                 shown(reply));
        }
        if (settings.tls) {
            secure(settings, server.host, true);
        }
    }
    logIn(settings.user, settings.password, false);
    if (settings.tls) {
        protectData();
    }
}

void TNMFTP::Session::secure(const Settings& settings, const Text& host, bool throughProxy) {
    // RFC 4217 section 4: AUTH TLS is answered 234, and the handshake follows at once; nothing
    // else goes out before it, so a server that refuses never sees the user name.
    const FtpReply reply = command("AUTH TLS");
    if (reply.code != 234) {
        fail(throughProxy ? cz("FTPS přes tento proxy server není možné: na AUTH TLS odpověděl ") +
                                shown(reply)
                          : cz("Server nenabízí šifrované spojení (FTPS): na AUTH TLS odpověděl ") +
                                shown(reply));
    }
    control_->secure(tls_->controlLayer(host), wait_);
    requireTrusted(control_->socket().tls()->peer(), settings.fingerprint, host);
}

void TNMFTP::Session::protectData() {
    // RFC 4217 sections 8 and 9: PBSZ 0 (TLS needs no buffer), then PROT P.
    for (const char* line : {"PBSZ 0", "PROT P"}) {
        const FtpReply reply = command(line);
        if (reply.kind() != 2) {
            fail(cz("Server odmítl šifrovat datová spojení (") + line + "): " + shown(reply));
        }
    }
}

void TNMFTP::Session::connectControl(Socket socket) {
    serverAddress_ = socket.peerAddress();
    control_ = std::make_unique<ControlConnection>(
        std::move(socket), [this](const Text& text) { return withoutPasswords(text); });
    if (!serverAddress_) {
        fail(cz("Adresu serveru nelze zjistit ze spojení."));
    }
}

void TNMFTP::Session::greet(const Text& peer) {
    // RFC 959 section 5.4: the greeting is 220, or 120 ("ready in nnn minutes") before it.
    const FtpReply reply = control_->readFinalReply(wait_, client_.TimeLimits.reply);
    if (reply.code != 220) {
        fail(peer + cz(" odmítl spojení: ") + shown(reply));
    }
}

void TNMFTP::Session::logIn(const Text& user, const Text& password, bool atProxy) {
    // RFC 959 section 5.4, USER and PASS: 230 logs in; 331 asks for the password; 332 asks for
    // an account, which this client does not offer; everything else refuses.
    const Text peer = atProxy ? cz("Proxy server") : cz("Server");
    FtpReply reply = command("USER " + user);
    if (reply.code == 331) {
        reply = command("PASS " + password);
        if (reply.code == 202) {
            return; // the password was superfluous
        }
    }
    if (reply.code == 230) {
        return;
    }
    if (reply.code == 332) {
        fail(peer + cz(" vyžaduje k přihlášení účet (ACCT), který klient nepodporuje: ") +
             shown(reply));
    }
    throw FtpLogInRefused(peer + cz(" odmítl přihlášení: ") + shown(reply), atProxy);
}

ControlConnection& TNMFTP::Session::control() {
    if (!Connected()) {
        fail(cz("Klient není připojen k FTP serveru."));
    }
    return *control_;
}

void TNMFTP::Session::sendCommand(const Text& line) {
    ControlConnection& connection = control();
    ControlConnection::refuseLineBreaks(line); // before conversion, naming only the verb
    connection.send(client_.Encoding == TFtpEncoding::Utf8 ? platform::toUtf8(line) : line, wait_);
}

FtpReply TNMFTP::Session::command(const Text& line) {
    sendCommand(line);
    return control_->readFinalReply(wait_, client_.TimeLimits.reply);
}

FtpReply TNMFTP::Session::sizeReply(const Text& remoteName) {
    FtpReply reply;
    guarded([&] { reply = command("SIZE " + remoteName); });
    return reply;
}

Text TNMFTP::Session::shown(const FtpReply& reply) const {
    const Text summary = reply.summary();
    return withoutPasswords(
        client_.Encoding == TFtpEncoding::Utf8 ? platform::fromUtf8Lossy(summary) : summary);
}

Text TNMFTP::Session::withoutPasswords(Text text) const {
    for (const Text* password : {&client_.Password, &client_.FWPassword}) {
        // A server may repeat what it got in the encoding it got it in.
        for (const Text& secret : {*password, platform::toUtf8(*password)}) {
            for (std::size_t at = secret.empty() ? Text::npos : text.find(secret); at != Text::npos;
                 at = text.find(secret, at + 4)) {
                text.replace(at, secret.size(), "****");
            }
        }
    }
    return text;
}

void TNMFTP::Session::fail(const Text& error) {
    throw FtpError(error);
}

void TNMFTP::Session::drop() {
    control_.reset();
    tls_.reset();
    serverAddress_.reset();
}

void TNMFTP::Session::guarded(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const FtpError&) {
        if (control_ && control_->broken()) {
            drop();
        }
        throw;
    }
}

} // namespace ftp
