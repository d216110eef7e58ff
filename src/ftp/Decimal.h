#pragma once
// Decimal digits as servers and settings write them: no sign, no blanks, no other base.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ftp {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of `text` when it is one to `maxDigits` decimal digits and nothing else.
inline std::optional<std::uint64_t> decimalNumber(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits ||
        !std::all_of(text.begin(), text.end(), isDigit)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{}) {
        return std::nullopt; // more than 19 digits that overflow
    }
    return value;
}

} // namespace ftp
