#include "ftp/PassivePort.h"

#include <array>
#include <string_view>

#include "ftp/Decimal.h"

namespace ftp {

namespace {

// Reads a decimal number of at most `maxDigits` digits at `position` and moves past it.
std::optional<unsigned> readNumber(std::string_view text, std::size_t& position,
                                   std::size_t maxDigits) {
    const std::size_t start = position;
    unsigned value = 0;
    while (position < text.size() && isDigit(text[position]) && position - start < maxDigits) {
        value = value * 10 + static_cast<unsigned>(text[position] - '0');
        ++position;
    }
    if (position == start || (position < text.size() && isDigit(text[position]))) {
        return std::nullopt;
    }
    return value;
}

// "h1,h2,h3,h4,p1,p2" at `position`, each number at most 255: the port p1 * 256 + p2, when
// it is not 0.
std::optional<std::uint16_t> portOfSixNumbers(std::string_view text, std::size_t position) {
    std::array<unsigned, 6> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            if (position >= text.size() || text[position] != ',') {
                return std::nullopt;
            }
            ++position;
        }
        const auto number = readNumber(text, position, 3);
        if (!number || *number > 255) {
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    const unsigned port = numbers[4] * 256 + numbers[5];
    if (port == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

} // namespace

std::optional<std::uint16_t> portOfPasvReply(const FtpReply& reply) {
    if (reply.code != 227) {
        return std::nullopt;
    }
    // Inside the parentheses when the reply has them; otherwise the first six numbers that stand
    // in a row, so that a digit in the words before them ("1 port:") is passed over.
    const Text text = reply.lastText();
    const std::size_t open = text.find('(');
    if (open != Text::npos) {
        return portOfSixNumbers(text, open + 1);
    }
    for (std::size_t start = 0; start < text.size(); ++start) {
        const bool numberBegins = isDigit(text[start]) && (start == 0 || !isDigit(text[start - 1]));
        if (numberBegins) {
            if (const auto port = portOfSixNumbers(text, start)) {
                return port;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> portOfEpsvReply(const FtpReply& reply) {
    if (reply.code != 229) {
        return std::nullopt;
    }
    const Text text = reply.lastText();
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos || open + 4 >= text.size()) {
        return std::nullopt;
    }
    const char delimiter = text[open + 1];
    if (delimiter < '!' || delimiter > '~' || isDigit(delimiter) || text[open + 2] != delimiter ||
        text[open + 3] != delimiter) {
        return std::nullopt;
    }
    std::size_t position = open + 4;
    const auto port = readNumber(text, position, 5);
    if (!port || *port < 1 || *port > 65535 || position + 1 >= text.size() ||
        text[position] != delimiter || text[position + 1] != ')') {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*port);
}

} // namespace ftp
