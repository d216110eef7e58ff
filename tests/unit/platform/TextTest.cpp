/*
 * Checks the conversions between UTF-8 and the Windows-1250 code page: the strict fromUtf8, which
 * gives no value when a character does not fit, the lossy fromUtf8Lossy, which writes '?', toUtf8,
 * cz for literals, and toLowerCp1250. The first test compares all 256 bytes with Python's cp1250
 * codec, run through popen as a separate process. It is skipped when testsupport::kLinuxJudges is
 * false. The other tests check fixed examples: a round trip of every byte, valid and malformed
 * UTF-8, and case folding of Czech capitals.
 */
#include "platform/Text.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/SystemTraits.h"

using platform::cz;
using platform::fromUtf8;
using platform::fromUtf8Lossy;
using platform::toLowerCp1250;
using platform::toUtf8;

namespace {

struct CodePageOracle {
    std::vector<std::string> utf8;  // per byte: Python's cp1250 decoding as UTF-8, "" if undefined
    std::vector<std::string> lower; // per byte: Python's lower case, encoded back to cp1250
};

// Python's own cp1250 codec, an implementation independent of ours.
CodePageOracle pythonCodePage() {
    // For each byte it prints two hex fields, or "- -" when the byte is undefined. When the lower
    // case cannot be encoded back, or takes more than one byte, the byte itself is printed, so the
    // oracle expects toLowerCp1250 to leave that byte alone.
    const char* script = "import sys\n"
                         "for b in range(256):\n"
                         "    try: c = bytes([b]).decode('cp1250')\n"
                         "    except UnicodeDecodeError: print('- -'); continue\n"
                         "    l = c.lower()\n"
                         "    try: lb = l.encode('cp1250')\n"
                         "    except UnicodeEncodeError: lb = bytes([b])\n"
                         "    if len(lb) != 1: lb = bytes([b])\n"
                         "    print(c.encode('utf-8').hex(), lb.hex())\n";
    // The script holds no double quote, so it sits unchanged inside the shell's double quotes.
    const std::string command = "/usr/bin/python3 -c \"" + std::string(script) + "\"";
    // If popen fails the loop reads nothing, and the size assertion in the test fails before any
    // indexing.
    FILE* pipe = ::popen(command.c_str(), "r");
    CodePageOracle oracle;
    // The %31s width leaves room for the terminating zero in these 32-byte buffers.
    char utf8Hex[32];
    char lowerHex[32];
    while (pipe && std::fscanf(pipe, "%31s %31s", utf8Hex, lowerHex) == 2) {
        auto unhex = [](const std::string& hex) {
            std::string bytes;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
                bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            }
            return bytes;
        };
        oracle.utf8.push_back(std::string(utf8Hex) == "-" ? "" : unhex(utf8Hex));
        oracle.lower.push_back(std::string(lowerHex) == "-" ? "" : unhex(lowerHex));
    }
    if (pipe) {
        ::pclose(pipe);
    }
    return oracle;
}

} // namespace

TEST(CodePage, EveryAssignedByteConvertsAsPythonsCodecSays) {
    if (!testsupport::kLinuxJudges) {
        GTEST_SKIP() << testsupport::kNoLinuxJudges;
    }
    const auto oracle = pythonCodePage();
    // Exactly 256 lines show that Python ran and answered for every byte.
    ASSERT_EQ(oracle.utf8.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        if (oracle.utf8[b].empty()) {
            continue; // unassigned in the code page
        }
        const Text byte(1, static_cast<char>(b));
        EXPECT_EQ(toUtf8(byte), oracle.utf8[b]) << "byte " << b;
        EXPECT_EQ(fromUtf8(oracle.utf8[b]), byte) << "byte " << b;
        EXPECT_EQ(toLowerCp1250(byte), oracle.lower[b]) << "byte " << b;
    }
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    Text all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(fromUtf8(toUtf8(all)), all);
    // The unassigned bytes travel as the C1 controls of the same value, as on Windows.
    EXPECT_EQ(toUtf8("\x81"), "\xC2\x81");
}

struct StrictCase {
    const char* utf8;
    bool representable;
};
void PrintTo(const StrictCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.utf8));
}

class StrictConversion : public testing::TestWithParam<StrictCase> {};

TEST_P(StrictConversion, RefusesWhatTheCodePageCannotHold) {
    const auto result = fromUtf8(GetParam().utf8);
    EXPECT_EQ(result.has_value(), GetParam().representable) << GetParam().utf8;
    if (result) {
        // What converts must convert back to the same UTF-8, so nothing is altered on the way.
        EXPECT_EQ(toUtf8(*result), GetParam().utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrictConversion,
    testing::Values(StrictCase{"", true}, StrictCase{"C:/Data/Účetnictví/ceník.xls", true},
                    StrictCase{"Příliš žluťoučký kůň úpěl ďábelské ódy", true},
                    StrictCase{"€ „uvozovky“ – pomlčka", true},
                    StrictCase{"smørrebrød", false},     // ø is not in Windows-1250
                    StrictCase{"日本", false},           // nor is CJK
                    StrictCase{"emoji 😀", false},        // nor anything outside the BMP
                    StrictCase{"\xC3", false},           // a truncated sequence
                    StrictCase{"\xC0\xAF", false},       // an overlong "/"
                    StrictCase{"\xED\xA0\x80", false})); // a surrogate

TEST(CodePage, LossyConversionMarksWhatItCannotHold) {
    // One '?' for each character or broken sequence: the three-byte CJK letter gives one, and the
    // truncated lead byte at the end gives another.
    EXPECT_EQ(fromUtf8Lossy("a日b\xC3"), "a?b?");
    // Each two-byte UTF-8 letter becomes a single byte; the ASCII ones pass unchanged.
    EXPECT_EQ(fromUtf8Lossy("Účet"), "\xDA\xE8"
                                     "et");
}

TEST(CodePage, CzechLiteralsBecomeWindows1250) {
    EXPECT_EQ(cz("Přidat soubor(y)"), "P\xF8idat soubor(y)");
    EXPECT_EQ(cz("Uložit nastavení"), "Ulo\x9Eit nastaven\xED");
    // cz throws where fromUtf8 would give no value, so a literal the code page cannot hold does
    // not pass silently.
    EXPECT_THROW(cz("日本"), std::logic_error);
}

TEST(CodePage, LowerCaseKnowsTheCzechCapitals) {
    EXPECT_EQ(toLowerCp1250(cz("/AUTO")), "/auto");
    EXPECT_EQ(toLowerCp1250(cz("ŘÍZENÍ ŠŤASTNĚ ŽĎÁR Ů")), cz("řízení šťastně žďár ů"));
    // Characters with no lower case, digits and signs are left as they are.
    EXPECT_EQ(toLowerCp1250(cz("ß × 09 ~")), cz("ß × 09 ~"));
}
