/*
 * Decides whether to accept a server's certificate (TlsPeer) or to refuse it with an FtpError.
 * requireTrusted first needs a certificate, then goes by a pinned fingerprint if one is set, and
 * otherwise by the verdict. requireSameCertificate compares a data connection's fingerprint with
 * the control connection's. Every refusal ends with described, which gives the fingerprint and
 * subject.
 */
#include "ftp/TlsTrust.h"

#include "ftp/FtpError.h"

namespace ftp {

namespace {

using platform::cz;

Text described(const TlsPeer& peer) {
    return cz(" Otisk SHA-256 certifikátu: ") + peer.fingerprint + ", subjekt: " + peer.subject +
           ".";
}

} // namespace

void requireTrusted(const TlsPeer& peer, const Text& pinned, const Text& host) {
    if (!peer.present) {
        throw FtpError(cz("Server nepředložil žádný certifikát."));
    }
    // A set pin replaces the verdict completely: an Untrusted or Expired certificate is accepted
    // when its fingerprint matches, and the check is plain text equality.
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
    // Untrusted leaves the switch and reaches the last throw, the only message that tells the user
    // how to pin the fingerprint.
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
