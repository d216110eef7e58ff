#pragma once
// Opening TCP connections within the connect limit: to one address, or to a host name with
// every address it resolves to, tried in turn; and the TLS handshake on one, within its limit.

#include <chrono>
#include <vector>

#include "ftp/HostPort.h"
#include "ftp/IdleWait.h"
#include "ftp/Socket.h"
#include "platform/Text.h"

namespace ftp {

// Connects to `address` within the connect limit. An open socket on success; a closed one on
// failure, with the reason in `failure` ("spojení odmítnuto", "nepřipojeno do 30 s").
Socket connectToAddress(const SocketAddress& address, const IdleWait& wait, Text& failure);

// Connects to the addresses in turn, each within the connect limit, until one answers. Throws
// FtpError "Nelze se připojit k <what> <shown>: ..." with the reason of every address tried.
// `what` names the peer in the message ("serveru", "proxy serveru").
Socket connectToAny(const std::vector<SocketAddress>& addresses, const Text& what,
                    const Text& shown, const IdleWait& wait);

// Resolves `target.host` and connects to its addresses with connectToAny; a name that does not
// resolve throws FtpError the same way.
Socket connectToHost(const HostPort& target, const Text& what, const IdleWait& wait);

// Runs the handshake of the TLS that `socket` was given (Socket::startTls) within `limit`.
// Throws FtpError naming `what` ("se serverem", "datového spojení") with the library's reason
// when it fails or does not end in time; the socket is then unusable.
void completeHandshake(Socket& socket, const IdleWait& wait, std::chrono::milliseconds limit,
                       const Text& what);

} // namespace ftp
