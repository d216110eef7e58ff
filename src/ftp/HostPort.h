#pragma once
// A server as the settings name it: a host that may carry a port.
//
//   "ftp.example.cz", "192.0.2.7", "::1"        the host; the port is the default
//   "ftp.example.cz:2121", "192.0.2.7:2121"     host and port
//   "[2001:db8::7]:2121", "[::1]"               an IPv6 address in brackets, with or without a port
//
// An IPv6 address without brackets has more than one colon and carries no port.

#include <cstdint>
#include <optional>

#include "platform/Text.h"

namespace ftp {

struct HostPort {
    Text host; // without brackets
    std::uint16_t port = 0;
};

// Splits `server` (blanks around it ignored) into host and port. nullopt when no host is left,
// a bracket is not closed or is followed by anything but ":port", or the port is not a decimal
// number from 1 to 65535.
std::optional<HostPort> splitHostPort(const Text& server, std::uint16_t defaultPort);

// The host and port written back as one text that splitHostPort reads: "[::1]:2121".
Text joinHostPort(const HostPort& target);

} // namespace ftp
