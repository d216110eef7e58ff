#include "ftp/TlsTrust.h"

#include "ftp/FtpError.h"

namespace ftp {

namespace {

using platform::cz;

// The value of a hexadecimal digit in ASCII, whatever the locale; -1 for any other byte.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

Text described(const TlsPeer& peer) {
    return cz(" Otisk SHA-256 certifikátu: ") + peer.fingerprint + ", subjekt: " + peer.subject +
           ".";
}

} // namespace

std::optional<Text> normalizedFingerprint(const Text& written) {
    const std::size_t first = written.find_first_not_of(" \t");
    if (first == Text::npos) {
        return std::nullopt;
    }
    const Text trimmed = written.substr(first, written.find_last_not_of(" \t") - first + 1);
    Text digits;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (const int value = hexDigit(c); value >= 0) {
            digits += "0123456789ABCDEF"[value];
        } else if (c != ':' || digits.empty() || digits.size() % 2 != 0 || trimmed[i - 1] == ':') {
            return std::nullopt; // a colon only between two pairs
        }
    }
    if (digits.size() != 64 || trimmed.back() == ':') {
        return std::nullopt;
    }
    Text shown;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        shown += (i == 0 ? "" : ":") + digits.substr(i, 2);
    }
    return shown;
}

void requireTrusted(const TlsPeer& peer, const Text& pinned, const Text& host) {
    if (!peer.present) {
        throw FtpError(cz("Server nepředložil žádný certifikát."));
    }
    if (!pinned.empty()) {
        if (peer.fingerprint != pinned) {
            throw FtpError(cz("Certifikát serveru nemá nastavený otisk ") + pinned + "." +
                           described(peer));
        }
        return;
    }
    switch (peer.verdict) {
    case TlsVerdict::Trusted:
        return;
    case TlsVerdict::NameMismatch:
        throw FtpError(cz("Certifikát serveru nepatří k adrese ") + host + " (" + peer.reason +
                       ")." + described(peer));
    case TlsVerdict::Expired:
        throw FtpError(cz("Certifikát serveru není platný: vypršel nebo ještě neplatí (") +
                       peer.reason + ")." + described(peer));
    case TlsVerdict::Untrusted:
        break;
    }
    throw FtpError(cz("Certifikát serveru není důvěryhodný (") + peer.reason + ")." +
                   described(peer) +
                   cz(" Je-li to certifikát vašeho serveru, nastavte jeho otisk (FTPSOtisk)."));
}

void requireSameCertificate(const TlsPeer& data, const TlsPeer& control) {
    if (data.fingerprint != control.fingerprint) {
        throw FtpError(cz("Datové spojení předložilo jiný certifikát než řídicí spojení.") +
                       described(data));
    }
}

} // namespace ftp
