/*
 * Splits a server setting into host and port and writes the pair back. splitHostPort trims blanks,
 * then reads a bracketed host with an optional ":port", a host with exactly one colon as
 * host:port, or otherwise the whole text as the host with the default port. joinHostPort brackets
 * any host with a colon so that the result splits the same way.
 */
#include "ftp/HostPort.h"

#include <string>
#include <string_view>

#include "ftp/Decimal.h"

namespace ftp {

namespace {

std::optional<std::uint16_t> parsePort(std::string_view text) {
    const auto port = decimalNumber(text, 5);
    // Port 0 and numbers above 65535 are refused, so the cast below cannot wrap.
    if (!port || *port < 1 || *port > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*port);
}

} // namespace

std::optional<HostPort> splitHostPort(const Text& server, std::uint16_t defaultPort) {
    std::string_view text = server;
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    HostPort target{Text(text), defaultPort};
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // "[::1]:2121" gives host "::1"; "[]" leaves an empty host, refused at the end.
        target.host = Text(text.substr(1, close - 1));
        const std::string_view after = text.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) {
                return std::nullopt;
            }
            const auto port = parsePort(after.substr(1));
            if (!port) {
                return std::nullopt;
            }
            target.port = *port;
        }
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        const std::size_t colon = text.find(':');
        const auto port = parsePort(text.substr(colon + 1));
        if (!port) {
            return std::nullopt;
        }
        target.host = Text(text.substr(0, colon));
        target.port = *port;
    }
    // Catches "", ":21" and "[]".
    if (target.host.empty()) {
        return std::nullopt;
    }
    return target;
}

Text joinHostPort(const HostPort& target) {
    const bool ipv6 = target.host.find(':') != Text::npos;
    return (ipv6 ? "[" + target.host + "]" : target.host) + ":" + std::to_string(target.port);
}

} // namespace ftp
