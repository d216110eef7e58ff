// The forms of a server's name with a port, and the ports inside PASV and EPSV replies.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ftp/HostPort.h"
#include "ftp/PassivePort.h"

namespace {

// One server string and what splitHostPort(server, 21) should make of it; a case whose host is
// nullopt expects a refusal, and its port stays 0 and is never compared.
struct HostCase {
    std::string server;
    std::optional<std::string> host; // nullopt: refused
    std::uint16_t port = 0;
};

class ServerNames : public testing::TestWithParam<HostCase> {};

// The 21 passed here is the port used when the string names none, so "::1", "[::1]" and
// "ftp.example.cz" all come back with port 21.
TEST_P(ServerNames, SplitIntoHostAndPort) {
    const HostCase& c = GetParam();
    const auto target = ftp::splitHostPort(c.server, 21);
    ASSERT_EQ(target.has_value(), c.host.has_value()) << c.server;
    if (target) {
        EXPECT_EQ(target->host, *c.host);
        EXPECT_EQ(target->port, c.port);
        // Written back, it reads the same.
        const auto again = ftp::splitHostPort(ftp::joinHostPort(*target), 99);
        // The second split passes 99 instead of 21, so this passes only if joinHostPort writes the
        // port into the string itself; "[2001:db8::7]:990" must join back into a form that splits
        // again to port 990.
        ASSERT_TRUE(again);
        EXPECT_EQ(again->host, target->host);
        EXPECT_EQ(again->port, target->port);
    }
}

// A bare IPv6 address without brackets is kept whole as the host, and blanks around a name are
// dropped. Refused are an empty or blank string, a port that is empty, 0, above 65535, signed or
// followed by letters, a port with no host, and brackets left open, followed by other text,
// followed by a colon with no port, or empty.
INSTANTIATE_TEST_SUITE_P(
    Forms, ServerNames,
    testing::Values(HostCase{"ftp.example.cz", "ftp.example.cz", 21},
                    HostCase{" ftp.example.cz ", "ftp.example.cz", 21},
                    HostCase{"ftp.example.cz:2121", "ftp.example.cz", 2121},
                    HostCase{"192.0.2.7:65535", "192.0.2.7", 65535}, HostCase{"::1", "::1", 21},
                    HostCase{"2001:db8::7", "2001:db8::7", 21}, HostCase{"[::1]", "::1", 21},
                    HostCase{"[2001:db8::7]:990", "2001:db8::7", 990}, HostCase{"", std::nullopt},
                    HostCase{"   ", std::nullopt}, HostCase{"host:", std::nullopt},
                    HostCase{"host:0", std::nullopt}, HostCase{"host:65536", std::nullopt},
                    HostCase{"host:21x", std::nullopt}, HostCase{"host:-1", std::nullopt},
                    HostCase{":21", std::nullopt}, HostCase{"[::1", std::nullopt},
                    HostCase{"[::1]x", std::nullopt}, HostCase{"[::1]:", std::nullopt},
                    HostCase{"[]:21", std::nullopt}));

using PortReader = std::optional<std::uint16_t> (*)(const ftp::FtpReply&);

// A reader, the reply code and single line it is handed, and the port it should return; nullopt
// where the reply must be refused.
struct PassiveCase {
    PortReader reader;
    int code;
    std::string line;
    std::optional<std::uint16_t> port;
};

class PassiveReplies : public testing::TestWithParam<PassiveCase> {};

TEST_P(PassiveReplies, GiveThePortOnly) {
    const PassiveCase& c = GetParam();
    // The readers return only a port; whatever address the reply carries is not part of the
    // result.
    EXPECT_EQ(c.reader(ftp::FtpReply{c.code, {c.line}}), c.port) << c.line;
}

// Both readers share the PortReader type, so one parameterized test covers PASV and EPSV replies
// alike.
constexpr PortReader kPasv = ftp::portOfPasvReply;
constexpr PortReader kEpsv = ftp::portOfEpsvReply;

// The port is the fifth number times 256 plus the sixth: (…,117,106) gives 117 * 256 + 106 =
// 30058, and 4,1 gives 1025. Refused are a number above 255, fewer than six numbers, port 0, a
// number written as 0001, parentheses that hold no numbers even when numbers follow them, a line
// with no numbers, and any code other than 227.
INSTANTIATE_TEST_SUITE_P(
    Rfc959And1123, PassiveReplies,
    testing::Values(
        PassiveCase{kPasv, 227, "227 Entering Passive Mode (127,0,0,1,117,106).", 117 * 256 + 106},
        PassiveCase{kPasv, 227, "227 Entering passive mode (10,0,0,9,0,21)", 21},
        PassiveCase{kPasv, 227, "227 =127,0,0,1,4,1", 1025}, // no parentheses at all
        // A digit in the words before the numbers is no number of the six.
        PassiveCase{kPasv, 227, "227 Entering Passive Mode, 1 port: (127,0,0,1,4,1)", 1025},
        PassiveCase{kPasv, 227, "227 Entering Passive Mode, 1 port: 127,0,0,1,4,1", 1025},
        PassiveCase{kPasv, 227, "227 Use 1,2,3 or 127,0,0,1,4,1.", 1025},
        // With parentheses, only what they hold counts.
        PassiveCase{kPasv, 227, "227 Mode (127,0,0,1,4,1) not 9,9,9,9,9,9.", 1025},
        PassiveCase{kPasv, 227, "227 Mode (soon) 127,0,0,1,4,1.", std::nullopt},
        PassiveCase{kPasv, 227, "227 Passive (127,0,0,1,256,1).", std::nullopt},
        PassiveCase{kPasv, 227, "227 Passive (127,0,0,1,1).", std::nullopt},
        PassiveCase{kPasv, 227, "227 Passive (127,0,0,1,0,0).", std::nullopt},
        PassiveCase{kPasv, 227, "227 Passive (127,0,0,1,1,0001).", std::nullopt},
        PassiveCase{kPasv, 227, "227 Passive mode.", std::nullopt},
        PassiveCase{kPasv, 500, "500 PASV (127,0,0,1,4,1).", std::nullopt}));

// The port sits after three equal delimiters and before a fourth, all in parentheses; "!" serves
// as well as "|". Refused are port 0 or above 65535, only two delimiters in front, mixed
// delimiters, a missing closing parenthesis, no delimiters, an empty port, and code 227.
INSTANTIATE_TEST_SUITE_P(
    Rfc2428, PassiveReplies,
    testing::Values(PassiveCase{kEpsv, 229, "229 Entering Extended Passive Mode (|||6446|)", 6446},
                    PassiveCase{kEpsv, 229, "229 ok (!!!65535!)", 65535},
                    PassiveCase{kEpsv, 229, "229 ok (|||65536|)", std::nullopt},
                    PassiveCase{kEpsv, 229, "229 ok (|||0|)", std::nullopt},
                    PassiveCase{kEpsv, 229, "229 ok (||6446|)", std::nullopt},
                    PassiveCase{kEpsv, 229, "229 ok (|!|6446|)", std::nullopt},
                    PassiveCase{kEpsv, 229, "229 ok (|||6446!)", std::nullopt},
                    PassiveCase{kEpsv, 229, "229 ok (|||6446|", std::nullopt},
                    PassiveCase{kEpsv, 229, "229 ok (111222)", std::nullopt},
                    PassiveCase{kEpsv, 229, "229 ok (|||)", std::nullopt},
                    PassiveCase{kEpsv, 227, "227 ok (|||6446|)", std::nullopt}));

} // namespace
