#pragma once
// The client's trust in a server's certificate, and the TLS handshake within a time limit.
//
// Without a pinned fingerprint a certificate is trusted when it chains to one of the system's
// authorities, is valid now and is made out for the server's name or address. With one, the
// server's certificate must have exactly that SHA-256 fingerprint (for a central server with a
// certificate of its own making), and nothing else is asked. Every refusal names the
// certificate's fingerprint and subject, so that an administrator can compare and pin it.

#include <chrono>
#include <optional>

#include "ftp/IdleWait.h"
#include "ftp/Socket.h"
#include "ftp/Tls.h"
#include "platform/Text.h"

namespace ftp {

// A SHA-256 fingerprint as a user writes it (64 hexadecimal digits in either case, colons
// between the pairs allowed, blanks around it) in the form the client shows: "AB:CD:...".
// nullopt for anything else.
std::optional<Text> normalizedFingerprint(const Text& written);

// Throws FtpError when `peer`, the server of `host`, is not to be trusted: `pinned` (normalised,
// or empty for the system's authorities) decides as above.
void requireTrusted(const TlsPeer& peer, const Text& pinned, const Text& host);

// Runs the handshake of the TLS that `socket` was given within `limit`. Throws FtpError naming
// `what` ("se serverem", "datového spojení") with the library's reason when it fails or does
// not end in time; the socket is then unusable.
void completeHandshake(Socket& socket, const IdleWait& wait, std::chrono::milliseconds limit,
                       const Text& what);

} // namespace ftp
