#include "ftp/Fingerprint.h"

namespace ftp {

namespace {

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

} // namespace ftp
