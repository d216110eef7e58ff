#pragma once
// The port that a server names in its answer to PASV or EPSV. The client connects its data
// connection to that port at the control connection's own peer address: an address inside the
// reply is never used, so a server (or anyone who can forge its replies) cannot point the
// client's upload at another machine.

#include <cstdint>
#include <optional>

#include "ftp/FtpReply.h"

namespace ftp {

// A 227 reply to PASV (RFC 959 section 4.1.2 gives "h1,h2,h3,h4,p1,p2"): the port p1 * 256 + p2.
// The numbers are those inside the parentheses when the reply has parentheses; otherwise the
// first six comma-separated numbers of its text, as RFC 1123 section 4.1.2.6 advises, because
// servers differ in the words around them. nullopt when the code is not 227, the six numbers are
// not there or one exceeds 255, or the port is 0.
std::optional<std::uint16_t> portOfPasvReply(const FtpReply& reply);

// A 229 reply to EPSV (RFC 2428 section 3): "(<d><d><d>port<d>)", <d> one delimiter character
// from "!" to "~". nullopt when the code is not 229, the form is not there, or the port is not
// 1 to 65535.
std::optional<std::uint16_t> portOfEpsvReply(const FtpReply& reply);

} // namespace ftp
