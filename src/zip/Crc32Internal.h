#pragma once
// The table code behind Crc32Update, named apart so that the tests can check it on its own. It
// keeps Crc32Update's contract, without its null-pointer case.

#include <cstddef>
#include <cstdint>

// The reflected polynomial: bit i is the coefficient of x^(31-i) of P(x) - x^32.
constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;

// Slicing by eight, on any processor.
std::uint32_t Crc32UpdateByTables(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n);
