// The reply parser: what makes a reply (RFC 959 section 4.2), what it refuses, its limits, and
// that the bytes may come in any pieces.

#include "ftp/FtpReply.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace {

using ftp::ReplyParser;
using platform::cz;

// What the parser holds after feeding: its state, the sum of the counts consume returned, and the
// reply's code, lines and error text.
struct Parsed {
    ReplyParser::State state;
    std::size_t taken = 0;
    int code = 0;
    std::vector<std::string> lines;
    std::string error;
};

// Feeds `bytes` in pieces of `piece` bytes (0: all at once), as they may come from a socket.
Parsed parse(const std::string& bytes, std::size_t piece = 0) {
    ReplyParser parser;
    std::size_t taken = 0;
    // A piece of 0 becomes one step of the whole length, so the loop runs once.
    const std::size_t step = piece == 0 ? bytes.size() : piece;
    // Feeding stops once the parser leaves Incomplete, so the bytes after a finished or refused
    // reply are never offered.
    for (std::size_t at = 0; at < bytes.size() && parser.state() == ReplyParser::State::Incomplete;
         at += step) {
        // substr clamps the last piece to what is left: 12 bytes in pieces of 7 go in as 7 and
        // then 5.
        taken += parser.consume(std::string_view(bytes).substr(at, step));
    }
    return {parser.state(), taken, parser.reply().code, parser.reply().lines, parser.error()};
}

struct ReplyCase {
    const char* name;
    std::string bytes;
    int code;
    std::vector<std::string> lines;
    std::size_t taken; // the reply ends there; what follows belongs to the next one
};

class CompleteReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(CompleteReplies, EndAtTheirLastLineInEveryPieceSize) {
    const ReplyCase& c = GetParam();
    // Pieces of 1, 2 and 7 bytes split codes and line ends at every kind of place, yet taken must
    // stop at the same byte each time.
    for (std::size_t piece : {0, 1, 2, 7}) {
        SCOPED_TRACE(piece);
        const Parsed parsed = parse(c.bytes, piece);
        ASSERT_EQ(parsed.state, ReplyParser::State::Complete) << parsed.error;
        EXPECT_EQ(parsed.code, c.code);
        EXPECT_EQ(parsed.lines, c.lines);
        EXPECT_EQ(parsed.taken, c.taken);
    }
}

// A line ends at LF, with or without a CR before it; a CR anywhere else stays in the line. A
// multi-line reply ends only at a line with its own code and a space: in innerCodesAreText 15 + 10
// + 10 + 9 = 44 bytes end after "211 End", and "xyz" is left over.
INSTANTIATE_TEST_SUITE_P(
    Rfc959, CompleteReplies,
    testing::Values(ReplyCase{"single", "220 Ready.\r\n", 220, {"220 Ready."}, 12},
                    ReplyCase{"codeOnly", "200\r\n", 200, {"200"}, 5},
                    ReplyCase{"bareLineFeed", "230 Logged in.\n", 230, {"230 Logged in."}, 15},
                    ReplyCase{"nextReplyStays", "150 Ok.\r\n226 Done.\r\n", 150, {"150 Ok."}, 9},
                    ReplyCase{"multiLine",
                              "220-Welcome\r\n  free text\r\n220 Ready.\r\n",
                              220,
                              {"220-Welcome", "  free text", "220 Ready."},
                              38},
                    // Inside a multi-line reply, lines that begin with another code, or with the
                    // same code and a hyphen, are text.
                    ReplyCase{"innerCodesAreText",
                              "211-Features:\r\n211-MDTM\r\n213 SIZE\r\n211 End\r\nxyz",
                              211,
                              {"211-Features:", "211-MDTM", "213 SIZE", "211 End"},
                              44},
                    ReplyCase{"carriageReturnInsideALine", "500 a\rb\r\n", 500, {"500 a\rb"}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
    const char* name;
    std::string bytes;
    const char* error; // the beginning of the error text (UTF-8)
};

class InvalidReplies : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidReplies, EndWithAClearError) {
    const InvalidCase& c = GetParam();
    const Parsed parsed = parse(c.bytes);
    ASSERT_EQ(parsed.state, ReplyParser::State::Invalid);
    // rfind at position 0 tests only that the error begins with the expected text after cz
    // converts it, so whatever follows may change freely.
    EXPECT_EQ(parsed.error.rfind(cz(c.error), 0), 0u) << parsed.error;
}

// Refused are a first digit of 6 or 0, two digits, no separator after the code and an empty line.
// A line longer than kMaxLineBytes is refused whether its end arrives or not.
INSTANTIATE_TEST_SUITE_P(
    Refused, InvalidReplies,
    testing::Values(
        InvalidCase{"notAReply", "SSH-2.0-OpenSSH_9.2\r\n", "Server neposlal platnou odpověď FTP"},
        InvalidCase{"firstDigitSix", "600 No.\r\n", "Server neposlal platnou odpověď FTP"},
        InvalidCase{"firstDigitZero", "020 No.\r\n", "Server neposlal platnou odpověď FTP"},
        InvalidCase{"twoDigits", "22 Hi\r\n", "Server neposlal platnou odpověď FTP"},
        InvalidCase{"noSeparator", "220Ready\r\n", "Server neposlal platnou odpověď FTP"},
        InvalidCase{"emptyLine", "\r\n", "Server neposlal platnou odpověď FTP"},
        InvalidCase{"lineTooLong", "220 " + std::string(ReplyParser::kMaxLineBytes, 'x') + "\r\n",
                    "Řádek odpovědi serveru je delší než 8192 bajtů."},
        InvalidCase{"lineWithoutEnd", "220 " + std::string(3 * ReplyParser::kMaxLineBytes, 'x'),
                    "Řádek odpovědi serveru je delší než 8192 bajtů."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyLimits, ALineOfExactlyTheLimitIsAccepted) {
    // "220 " plus kMaxLineBytes - 4 bytes makes the line exactly kMaxLineBytes long, so its CR and
    // LF do not count against the limit.
    const std::string line = "220 " + std::string(ReplyParser::kMaxLineBytes - 4, 'x');
    EXPECT_EQ(parse(line + "\r\n").state, ReplyParser::State::Complete);
    EXPECT_EQ(parse(line + "\n").state, ReplyParser::State::Complete);
}

TEST(ReplyLimits, ALineOfExactlyTheLimitIsAcceptedWhereverTheReadsSplitItsEnd) {
    // Its CR may come in one read and its LF in the next: the CR still to come must not count
    // against the line. One byte more is refused at every split.
    for (const std::size_t length : {ReplyParser::kMaxLineBytes, ReplyParser::kMaxLineBytes + 1}) {
        const std::string line = "220 " + std::string(length - 4, 'x');
        const std::string bytes = line + "\r\n";
        // Splits run from one byte before the line's end to just before the LF, so one read can
        // end with the CR alone; at kMaxLineBytes + 1 every such split must still end Invalid.
        for (std::size_t split = line.size() - 1; split < bytes.size(); ++split) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", split " << split);
            ReplyParser parser;
            parser.consume(std::string_view(bytes).substr(0, split));
            parser.consume(std::string_view(bytes).substr(split));
            if (length == ReplyParser::kMaxLineBytes) {
                ASSERT_EQ(parser.state(), ReplyParser::State::Complete) << parser.error();
                EXPECT_EQ(parser.reply().lines, std::vector<std::string>{line});
            } else {
                EXPECT_EQ(parser.state(), ReplyParser::State::Invalid);
            }
        }
    }
}

TEST(ReplyLimits, AMultiLineReplyThatNeverEndsIsRefusedAtTheReplyLimit) {
    // Every line begins with "220-", so none closes the reply; the loop stops just past
    // kMaxReplyBytes.
    std::string endless = "220-Welcome\r\n";
    while (endless.size() <= ReplyParser::kMaxReplyBytes) {
        endless += "220-and more and more\r\n";
    }
    const Parsed parsed = parse(endless, 100);
    ASSERT_EQ(parsed.state, ReplyParser::State::Invalid);
    EXPECT_EQ(parsed.error, cz("Odpověď serveru je delší než 65536 bajtů."));
    // With pieces of 100 bytes, the refusal may fall anywhere inside the piece that crosses the
    // limit, hence the bound.
    EXPECT_LE(parsed.taken, ReplyParser::kMaxReplyBytes + 100);
}

TEST(ReplyLimits, AParserTakesNothingMoreOnceDoneUntilReset) {
    ReplyParser parser;
    // Only the first reply, 9 bytes, is taken; once Complete, the parser takes 0 bytes until reset
    // starts a new reply.
    EXPECT_EQ(parser.consume("200 Ok.\r\n200 Again.\r\n"), 9u);
    EXPECT_EQ(parser.consume("200 Again.\r\n"), 0u);
    parser.reset();
    EXPECT_EQ(parser.consume("200 Again.\r\n"), 12u);
    EXPECT_EQ(parser.reply().lines, std::vector<std::string>{"200 Again."});
}

TEST(ReplySummary, JoinsTheTextOfEveryLineAfterTheCode) {
    // The code appears once at the start, each line's text follows without its code and hyphen or
    // space, and a line that is only a code adds nothing.
    ftp::FtpReply reply{530, {"530-Login incorrect.", " Try again.", "530-Bye", "530 End."}};
    EXPECT_EQ(reply.summary(), "530 Login incorrect. Try again. Bye End.");
    EXPECT_EQ((ftp::FtpReply{200, {"200"}}.summary()), "200");
}

TEST(ReplySummary, ShowsControlCharactersAsQuestionMarksAndIsCut) {
    // The literal is split so that "c" is not read as part of the \x01 escape; the tab, 0x01 and
    // 0x7f each become a question mark.
    EXPECT_EQ((ftp::FtpReply{550,
                             {"550 a\tb\x01"
                              "c\x7f"}}
                   .summary()),
              "550 a?b?c?");
    const ftp::FtpReply longReply{220, {"220 " + std::string(1000, 'x')}};
    const std::string summary = longReply.summary();
    // A long reply is cut to exactly kSummaryBytes, of which the last three are "...".
    EXPECT_EQ(summary.size(), ftp::FtpReply::kSummaryBytes);
    EXPECT_EQ(summary.substr(summary.size() - 3), "...");
}

} // namespace
