// The CRC-32 with the processor's carry-less multiply: the bytes, read as one long polynomial over
// GF(2), are folded 64 bytes at a time into four 128-bit lanes that stay congruent to it modulo
// P(x); the lanes are folded into one, and one Barrett reduction gives the remainder.
//
// The CRC is reflected: bit 0 of the first byte is the highest power of x. A 16-byte load puts
// bit k of the block at bit k of the register, so a lane's bit k is the coefficient of x^(127-k),
// its low 64 bits are the high half H and its high 64 bits the low half L of the lane
// H(x) x^64 + L(x). Every constant below holds a polynomial C of degree 32 or less with bit j the
// coefficient of x^(32-j); the carry-less product of a half (bit j: x^(63-j)) by it then has bit
// k the coefficient of x^(95-k) of the product, which is x^(127-k) of the product times x^32.

#include "zip/Crc32Internal.h"

#ifdef SENDER_CRC32_FOLDING

#include <cpuid.h>
#include <immintrin.h>

namespace {

// Polynomial arithmetic without reflection: bit d is the coefficient of x^d.
constexpr std::uint32_t reversed32(std::uint32_t value) {
    std::uint32_t reversed = 0;
    for (int bit = 0; bit < 32; ++bit) {
        reversed |= ((value >> bit) & 1) << (31 - bit);
    }
    return reversed;
}

// P(x) - x^32.
constexpr std::uint32_t kPolynomialLow = reversed32(kCrc32Polynomial);
constexpr std::uint64_t kPolynomial = std::uint64_t{1} << 32 | kPolynomialLow;

// x^n mod P(x).
constexpr std::uint32_t powerOfXModP(int n) {
    std::uint32_t remainder = 1;
    for (int i = 0; i < n; ++i) {
        const bool carry = (remainder >> 31) != 0;
        remainder <<= 1;
        if (carry) {
            remainder ^= kPolynomialLow;
        }
    }
    return remainder;
}

// The quotient of x^64 by P(x), of degree 32, by long division.
constexpr std::uint64_t x64DividedByP() {
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0; // the dividend's terms down to x^power, shifted down by power
    for (int power = 64; power >= 0; --power) {
        remainder = remainder << 1 | (power == 64 ? 1 : 0);
        if ((remainder >> 32) != 0) {
            quotient |= std::uint64_t{1} << power;
            remainder ^= kPolynomial;
        }
    }
    return quotient;
}

// A polynomial of degree 32 or less as the constants hold it: the coefficient of x^d at bit 32-d.
constexpr std::uint64_t reflected33(std::uint64_t polynomial) {
    std::uint64_t reflected = 0;
    for (int power = 0; power <= 32; ++power) {
        reflected |= ((polynomial >> power) & 1) << (32 - power);
    }
    return reflected;
}

constexpr std::uint64_t constantOfPower(int n) {
    return reflected33(powerOfXModP(n));
}

static_assert(reflected33(kPolynomial) == (std::uint64_t{kCrc32Polynomial} << 1 | 1),
              "the polynomial reflected back is the one the tables use");

// A lane times x^D is H x^(D+64) + L x^D: H is multiplied by x^(D+32) mod P and L by x^(D-32)
// mod P (the products come out times x^32). D is 512 for the four lanes' step of 64 bytes and
// 128 for folding one lane into the next.
constexpr std::uint64_t kFold512High = constantOfPower(512 + 32); // x^544
constexpr std::uint64_t kFold512Low = constantOfPower(512 - 32);  // x^480
constexpr std::uint64_t kFold128High = constantOfPower(128 + 32); // x^160
constexpr std::uint64_t kFold128Low = constantOfPower(128 - 32);  // x^96
// The CRC of the lane's bytes is (H x^64 + L) x^32 mod P. H x^96 is folded with x^96 mod P onto
// L x^32, a 96-bit sum whose top 32 bits are then folded with x^64 mod P onto the rest.
constexpr std::uint64_t kReduce96 = constantOfPower(96); // x^96
constexpr std::uint64_t kReduce64 = constantOfPower(64); // x^64
// Barrett's reduction of the last 64 bits U: the quotient U / P is the top 32 bits of
// (U / x^32) times (x^64 / P), and U minus the quotient times P is the remainder.
constexpr std::uint64_t kBarrettQuotient = reflected33(x64DividedByP()); // x^64 / P
constexpr std::uint64_t kBarrettPolynomial = reflected33(kPolynomial);   // P

// What the four lanes take at the least; from there on folding beats the tables (64 bytes: 19 ns
// against 25 ns a call on the machine it was written on).
constexpr std::size_t kMinimumFoldingLength = 64;

#define SENDER_CRC32_TARGET __attribute__((target("pclmul,sse4.1")))

SENDER_CRC32_TARGET inline __m128i load(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// lane times x^D, congruent modulo P, where `constants` holds x^(D+32) low and x^(D-32) high.
SENDER_CRC32_TARGET inline __m128i fold(__m128i lane, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00),
                         _mm_clmulepi64_si128(lane, constants, 0x11));
}

// The CRC register (not complemented) after the bytes of `lane`, from a register of 0.
SENDER_CRC32_TARGET std::uint32_t reduce(__m128i lane) {
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    // Bit k: x^(95-k) of H (x^96 mod P) + L x^32.
    const __m128i sum96 = _mm_xor_si128(
        _mm_clmulepi64_si128(lane, _mm_set_epi64x(0, kReduce96), 0x00), _mm_srli_si128(lane, 8));
    // Bit k: x^(63-k) of the top 32 bits times (x^64 mod P) plus the lower 64.
    const __m128i sum64 = _mm_xor_si128(
        _mm_clmulepi64_si128(_mm_and_si128(sum96, low32), _mm_set_epi64x(0, kReduce64), 0x00),
        _mm_srli_si128(sum96, 4));
    const __m128i barrett = _mm_set_epi64x(kBarrettPolynomial, kBarrettQuotient);
    const __m128i quotient =
        _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(sum64, low32), barrett, 0x00), low32);
    // The top 32 bits cancel; bits 32 to 63 are the remainder, x^(31-i) at bit i.
    const __m128i remainder = _mm_xor_si128(sum64, _mm_clmulepi64_si128(quotient, barrett, 0x10));
    return static_cast<std::uint32_t>(_mm_extract_epi32(remainder, 1));
}

// The CRC register (not complemented) after n bytes, a multiple of 16 and at least 64.
SENDER_CRC32_TARGET std::uint32_t foldBlocks(std::uint32_t crc, const std::uint8_t* bytes,
                                             std::size_t n) {
    // The register is the first 32 bits of the message added to the initial register.
    __m128i lane0 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i lane1 = load(bytes + 16);
    __m128i lane2 = load(bytes + 32);
    __m128i lane3 = load(bytes + 48);
    bytes += 64;
    n -= 64;
    const __m128i by512 = _mm_set_epi64x(kFold512Low, kFold512High);
    for (; n >= 64; n -= 64, bytes += 64) {
        lane0 = _mm_xor_si128(fold(lane0, by512), load(bytes));
        lane1 = _mm_xor_si128(fold(lane1, by512), load(bytes + 16));
        lane2 = _mm_xor_si128(fold(lane2, by512), load(bytes + 32));
        lane3 = _mm_xor_si128(fold(lane3, by512), load(bytes + 48));
    }
    const __m128i by128 = _mm_set_epi64x(kFold128Low, kFold128High);
    __m128i lane = _mm_xor_si128(fold(lane0, by128), lane1);
    lane = _mm_xor_si128(fold(lane, by128), lane2);
    lane = _mm_xor_si128(fold(lane, by128), lane3);
    for (; n >= 16; n -= 16, bytes += 16) {
        lane = _mm_xor_si128(fold(lane, by128), load(bytes));
    }
    return reduce(lane);
}

} // namespace

bool Crc32FoldingAvailable() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PCLMUL) != 0 &&
           (ecx & bit_SSE4_1) != 0;
}

std::uint32_t Crc32UpdateByFolding(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n) {
    if (n >= kMinimumFoldingLength) {
        const std::size_t folded = n - n % 16;
        crc = ~foldBlocks(~crc, bytes, folded);
        bytes += folded;
        n -= folded;
    }
    return Crc32UpdateByTables(crc, bytes, n);
}

#endif
