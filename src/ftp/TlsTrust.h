#pragma once
// The client's trust in a server's certificate.
//
// Without a pinned fingerprint a certificate is trusted when it chains to one of the system's
// authorities, is valid now and is made out for the server's name or address. With one, the
// server's certificate must have exactly that SHA-256 fingerprint (for a central server with a
// certificate of its own making), and nothing else is asked. Every refusal names the
// certificate's fingerprint and subject, so that an administrator can compare and pin it.

#include "ftp/Fingerprint.h"
#include "ftp/Tls.h"
#include "platform/Text.h"

namespace ftp {

// Throws FtpError when `peer`, the server of `host`, is not to be trusted: `pinned` (normalised,
// or empty for the system's authorities) decides as above.
void requireTrusted(const TlsPeer& peer, const Text& pinned, const Text& host);

// Throws FtpError when a data connection's peer showed another certificate than the control
// connection's (a full handshake instead of a resumed one shows it again).
void requireSameCertificate(const TlsPeer& data, const TlsPeer& control);

} // namespace ftp
