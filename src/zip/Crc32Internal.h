#pragma once
// The two ways Crc32Update computes the CRC-32, named apart so that the tests can check each one
// on any processor. Both keep Crc32Update's contract, without its null-pointer case.

#include <cstddef>
#include <cstdint>

// The reflected polynomial: bit i is the coefficient of x^(31-i) of P(x) - x^32.
constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;

// Slicing by eight, on any processor.
std::uint32_t Crc32UpdateByTables(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n);

#if defined(__x86_64__)
#define SENDER_CRC32_FOLDING 1

// Whether this processor has the carry-less multiply (PCLMULQDQ) and SSE4.1 that
// Crc32UpdateByFolding needs.
bool Crc32FoldingAvailable();

// Folds long ranges 64 bytes at a time with carry-less multiplies; short ranges and the last
// bytes go through the tables. Only where Crc32FoldingAvailable().
std::uint32_t Crc32UpdateByFolding(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n);
#endif
