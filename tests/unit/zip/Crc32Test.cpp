/*
 * Tests CRC-32 through Crc32Update against published check values and against a bit-by-bit
 * reference of the definition. It also tests each computation this processor can run: the tables
 * always, and the carry-less folding when it is compiled in and the processor supports it. Every
 * call takes the previous finished value as its running value. So input split at any point, and
 * fed from any start or seed, must give the same result as the whole input.
 */
#include "zip/Crc32.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zip/Crc32Internal.h"

namespace {

const std::uint8_t* bytesOf(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// The definition, one bit at a time: the oracle for the tables and the folding.
std::uint32_t crcBitByBit(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n) {
    // The value is inverted on entry and on exit, so a finished CRC can be passed straight back in
    // as the running value of the next piece.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // reflected CRC-32 polynomial is XORed in only then, with no branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

std::vector<std::uint8_t> randomBytes(std::size_t n, std::mt19937& random) {
    std::vector<std::uint8_t> data(n);
    for (auto& byte : data) {
        // Only the low 8 bits of each 32-bit draw are kept.
        byte = static_cast<std::uint8_t>(random());
    }
    return data;
}

struct Way {
    const char* name;
    std::uint32_t (*update)(std::uint32_t, const std::uint8_t*, std::size_t);
};

// The ways this processor can compute: the tables always, the folding where it has the
// carry-less multiply.
std::vector<Way> waysOfThisProcessor() {
    // The tables are always tested, while the folding is added only when it is compiled in and the
    // runtime check finds support.
    std::vector<Way> ways{{"tables", Crc32UpdateByTables}};
#ifdef SENDER_CRC32_FOLDING
    if (Crc32FoldingAvailable()) {
        ways.push_back({"folding", Crc32UpdateByFolding});
    } else {
        // A message is printed rather than a failure raised, so the suite still passes on
        // processors without these instructions.
        std::printf("This processor lacks PCLMULQDQ or SSE4.1: the folding is not tested.\n");
    }
#endif
    return ways;
}

} // namespace

TEST(Crc32, KnownCheckValues) {
    struct Case {
        std::string text;
        std::uint32_t crc;
    };
    for (const Case& c :
         {Case{"abc", 0x352441C2}, Case{"123456789", 0xCBF43926}, Case{"", 0},
          Case{"a", 0xE8B7BE43}, Case{"The quick brown fox jumps over the lazy dog", 0x414FA339}}) {
        // For the empty text the two inversions cancel, giving 0.
        EXPECT_EQ(Crc32Update(0, bytesOf(c.text), c.text.size()), c.crc) << c.text;
    }
}

TEST(Crc32, NoBytesKeepTheValueAndANullPointerGivesZero) {
    const std::string abc = "abc";
    EXPECT_EQ(Crc32Update(0x352441C2, bytesOf(abc), 0), 0x352441C2u);
    // A null pointer gives 0 whatever the running value, even with a nonzero length.
    EXPECT_EQ(Crc32Update(0x352441C2, nullptr, 3), 0u);
}

TEST(Crc32, PiecesInAnySplitGiveTheCrcOfTheWhole) {
    // Fixed seeds make the random data the same on every run.
    std::mt19937 random(1);
    const std::vector<std::uint8_t> data = randomBytes(100000, random);
    const std::uint32_t whole = crcBitByBit(0, data.data(), data.size());
    EXPECT_EQ(Crc32Update(0, data.data(), data.size()), whole);
    // Sizes 1, 3, 7 and 9 leave a short tail; for example, 100000 bytes in pieces of 7 end with a
    // piece of 5 bytes, which std::min clips.
    for (const std::size_t piece : {1, 3, 7, 8, 9, 16384}) {
        std::uint32_t crc = 0;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            crc = Crc32Update(crc, data.data() + at, std::min(piece, data.size() - at));
        }
        EXPECT_EQ(crc, whole) << "pieces of " << piece;
    }
}

// Every length around the folding's 64-byte blocks and 16-byte lanes, from every start within a
// 16-byte line, from any running value.
TEST(Crc32, EachWayMatchesTheDefinitionForEveryShortLengthAndAlignment) {
    std::mt19937 random(2);
    // The 316 bytes leave room for a start of up to 15 plus up to 300 bytes, since 15 + 300 = 315.
    const std::vector<std::uint8_t> data = randomBytes(300 + 16, random);
    for (const Way& way : waysOfThisProcessor()) {
        for (std::size_t start = 0; start < 16; ++start) {
            for (std::size_t n = 0; n <= 300; ++n) {
                const std::uint32_t seed = random();
                // ASSERT stops at the first mismatch of the 4816 cases per way, instead of
                // reporting thousands.
                ASSERT_EQ(way.update(seed, data.data() + start, n),
                          crcBitByBit(seed, data.data() + start, n))
                    << way.name << ", " << n << " bytes from " << start << ", running value "
                    << seed;
            }
        }
    }
}

TEST(Crc32, EachWayMatchesTheDefinitionOnLongRangesInRandomPieces) {
    std::mt19937 random(3);
    const std::vector<std::uint8_t> data = randomBytes((1 << 20) + 21, random);
    for (const Way& way : waysOfThisProcessor()) {
        for (const std::size_t n : {4096 + 5, 16384, 65536 + 63, (1 << 20) + 21}) {
            const std::size_t start = random() % 16;
            // The longest range is clipped by the start offset, so it still ends inside the data.
            const std::size_t length = std::min(n, data.size() - start);
            const std::uint32_t seed = random();
            const std::uint32_t whole = crcBitByBit(seed, data.data() + start, length);
            EXPECT_EQ(way.update(seed, data.data() + start, length), whole)
                << way.name << ", " << length << " bytes from " << start;
            std::uint32_t crc = seed;
            for (std::size_t at = 0; at < length;) {
                // Pieces range from 0 to 4999 bytes, so empty updates, which must keep the value,
                // are mixed in.
                const std::size_t piece = std::min<std::size_t>(random() % 5000, length - at);
                crc = way.update(crc, data.data() + start + at, piece);
                at += piece;
            }
            EXPECT_EQ(crc, whole) << way.name << ", " << length << " bytes in random pieces";
        }
    }
}
