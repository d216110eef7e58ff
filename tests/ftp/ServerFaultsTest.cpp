// Servers that misbehave on purpose (the scripted server): each fault ends with its expected
// outcome, within its time limit, with a clear error, and never with a failure that looks like
// success.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FtpTestSupport.h"
#include "peers/FtpPeers.h"
#include "peers/ScriptedServer.h"
#include "platform/Text.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using peers::ScriptedSession;
using platform::cz;

// A password distinct enough that finding it in any error text means it leaked. Some scripts echo
// it back to test the masking.
constexpr const char* kPassword = "Pw-in-Reply-42";

// ---- Greeting and log-in ---------------------------------------------------------------------

struct LogInCase {
    // Used as the test name through the naming lambda of the instantiation.
    const char* name;
    // Runs in the scripted server as the whole session.
    std::function<void(ScriptedSession&)> script;
    const char* error; // the whole error text (UTF-8); "" for success
};

class LogInFaults : public testing::TestWithParam<LogInCase> {};

// The reply limit is cut to 0.5 s, so every timeout case ends fast. Each case must finish within 5
// s, leave the client connected exactly when no error was thrown, and never show the password in
// its error.
TEST_P(LogInFaults, EndWithTheirOutcome) {
    peers::ScriptedServer server("127.0.0.1", GetParam().script);
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", kPassword);
    client->TimeLimits.reply = 500ms;
    const auto start = std::chrono::steady_clock::now();
    const std::string error = ftptest::errorOf([&] { client->Connect(); });
    EXPECT_LT(ftptest::secondsSince(start), 5.0); // within its limit, with room for a slow machine
    EXPECT_EQ(error, cz(GetParam().error));
    EXPECT_EQ(client->Connected(), error.empty());
    EXPECT_EQ(error.find(kPassword), std::string::npos);
}

// Without a pause, the lines go out a hundred at a time: where every send is slow (under wine),
// the server must still outrun the client's reply limit.
void endlessGreeting(ScriptedSession& session, int pauseMs) {
    // Every line is a "220-" continuation, so the reply never ends. Each continuation line is 30
    // bytes. With no pause, a send carries 100 lines (3,000 bytes), and the 65536-byte reply limit
    // is passed after 22 sends. With 20 ms pauses, one line goes per send, about 750 bytes in 0.5
    // s, so the reply limit comes first.
    session.send("220-Welcome\r\n");
    std::string lines;
    for (int i = 0; i < (pauseMs == 0 ? 100 : 1); ++i) {
        lines += "220-and there is more to say\r\n";
    }
    // stopping() ends the loop when the server shuts down at the end of the test.
    while (!session.stopping()) {
        session.send(lines);
        session.pause(pauseMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, LogInFaults,
    testing::Values(
        LogInCase{"silentServer", [](ScriptedSession& s) { s.waitForClose(); },
                  "Server neodpověděl do 0,5 s."},
        LogInCase{"serviceNotAvailable",
                  [](ScriptedSession& s) { s.reply("421 Too many connections."); },
                  "Server odmítl spojení: 421 Too many connections."},
        LogInCase{"readyLater",
                  [](ScriptedSession& s) {
                      // A 120 reply is preliminary. The client must keep waiting through it and
                      // the 200 ms pause, and then log in normally.
                      s.reply("120 Ready in 1 minute.");
                      s.pause(200);
                      s.logIn();
                      s.serveRest();
                  },
                  ""},
        LogInCase{"greetingWithoutEnd", [](ScriptedSession& s) { endlessGreeting(s, 0); },
                  "Odpověď serveru je delší než 65536 bajtů."},
        LogInCase{"greetingWithoutEndSlowly", [](ScriptedSession& s) { endlessGreeting(s, 20); },
                  "Server neodpověděl do 0,5 s."},
        LogInCase{"preliminaryRepliesInAFlood",
                  [](ScriptedSession& s) {
                      // Each "120 Soon." line is a complete preliminary reply, so no size limit is
                      // reached. The expected timeout shows that preliminary replies do not extend
                      // the 0.5 s reply limit.
                      std::string flood;
                      for (int i = 0; i < 10000; ++i) {
                          flood += "120 Soon.\r\n";
                      }
                      while (!s.stopping()) {
                          s.send(flood); // faster than the client can read
                      }
                  },
                  "Server neodpověděl do 0,5 s."},
        LogInCase{"notAnFtpServer", [](ScriptedSession& s) { s.reply("SSH-2.0-OpenSSH_9.2"); },
                  "Server neposlal platnou odpověď FTP: \"SSH-2.0-OpenSSH_9.2\""},
        LogInCase{"lineWithoutEnd",
                  [](ScriptedSession& s) {
                      // 20,000 bytes with no line end run past the 8192-byte line limit before the
                      // reply limit passes.
                      s.send("220 " + std::string(20000, 'x'));
                      s.waitForClose();
                  },
                  "Řádek odpovědi serveru je delší než 8192 bajtů."},
        LogInCase{"closesAfterTheGreeting",
                  [](ScriptedSession& s) {
                      // Reads one command, the USER, and then returns, which closes the connection
                      // while the client waits for its reply.
                      s.reply("220 Hello.");
                      s.command();
                  },
                  "Server ukončil spojení."},
        LogInCase{"noPasswordNeeded",
                  [](ScriptedSession& s) {
                      s.reply("220 Hello.");
                      // A 230 reply to USER completes the log-in. The client sends no PASS, and
                      // the test expects success.
                      s.expect("USER jan", "230 Welcome without a password.");
                      s.serveRest();
                  },
                  ""},
        LogInCase{"accountForUser",
                  [](ScriptedSession& s) {
                      s.reply("220 Hello.");
                      // 332 asks for ACCT, which the client does not send. It fails with the reply
                      // whether the 332 follows USER or PASS.
                      s.expect("USER ", "332 Need account for login.");
                  },
                  "Server vyžaduje k přihlášení účet (ACCT), který klient nepodporuje: 332 Need "
                  "account for login."},
        LogInCase{"accountForPassword",
                  [](ScriptedSession& s) {
                      s.reply("220 Hello.");
                      s.expect("USER ", "331 Password.");
                      s.expect("PASS ", "332 Need account for login.");
                  },
                  "Server vyžaduje k přihlášení účet (ACCT), který klient nepodporuje: 332 Need "
                  "account for login."},
        LogInCase{"passwordRepeatedInTheReply",
                  [](ScriptedSession& s) {
                      s.reply("220 Hello.");
                      s.expect("USER ", "331 Password.");
                      s.expect("PASS ", std::string("530-Password ") + kPassword +
                                            " is wrong.\r\n530 Bye, " + kPassword + ".");
                  },
                  "Server odmítl přihlášení: 530 Password **** is wrong. Bye, ****."},
        LogInCase{"passwordRepeatedAsNoReply",
                  [](ScriptedSession& s) {
                      s.reply("220 Hello.");
                      s.expect("USER ", "331 Password.");
                      // The echoed command is not a valid reply. The invalid text is quoted in the
                      // error with the password still masked.
                      s.expect("PASS ", std::string("PASS ") + kPassword);
                  },
                  "Server neposlal platnou odpověď FTP: \"PASS ****\""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Transfer type -----------------------------------------------------------------------------

// A command of the client against a server that answers its commands with `replies` in turn.
struct RepliesCase {
    // Used as the test name through the naming lambda.
    const char* name;
    // Given one each to the commands that follow the log-in, in order, whatever those commands
    // are.
    std::vector<std::string> replies;
    std::vector<std::string> commands; // what the client sends, log-in and QUIT left out
    const char* error;                 // "" for success
};

// Runs `operation` on a logged-in client against such a server and checks the case.
void expectOutcome(const RepliesCase& c, const std::function<void(ftp::TNMFTP&)>& operation) {
    // The script answers each reply in turn without checking the command. serveRest then handles
    // the rest, including the QUIT from Disconnect below.
    peers::ScriptedServer server("127.0.0.1", [&](ScriptedSession& session) {
        session.logIn();
        for (const std::string& reply : c.replies) {
            session.command();
            session.reply(reply);
        }
        session.serveRest();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->Connect();
    // Every case must leave the connection usable, failed or not.
    EXPECT_EQ(ftptest::errorOf([&] { operation(*client); }), cz(c.error));
    EXPECT_TRUE(client->Connected());
    client->Disconnect();
    std::vector<std::string> commands = server.commands();
    // Requires the log-in to be USER and PASS and Disconnect to send QUIT, so the list holds at
    // least three commands before it is trimmed.
    commands.erase(commands.begin(), commands.begin() + 2); // USER, PASS
    commands.pop_back();                                    // QUIT
    EXPECT_EQ(commands, c.commands);
}

class TransferType : public testing::TestWithParam<RepliesCase> {};

// TYPE L 8 is tried first. Only 500, 501 or 504 lead to a retry with TYPE I. Any other failure,
// such as 530, ends the call with that reply. When both are refused, the error carries the last
// reply.
TEST_P(TransferType, FallsBackToImageOnlyWhenLocal8IsNotKnown) {
    expectOutcome(GetParam(), [](ftp::TNMFTP& client) { client.Mode(ftp::MODE_BYTE); });
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, TransferType,
    testing::Values(
        RepliesCase{"accepted", {"200 Binary."}, {"TYPE L 8"}, ""},
        RepliesCase{"unknownCommand",
                    {"500 Unrecognised TYPE command.", "200 Ok."},
                    {"TYPE L 8", "TYPE I"},
                    ""},
        RepliesCase{"badArgument", {"501 Syntax.", "200 Ok."}, {"TYPE L 8", "TYPE I"}, ""},
        RepliesCase{
            "notImplemented", {"504 Unsupported type.", "200 Ok."}, {"TYPE L 8", "TYPE I"}, ""},
        RepliesCase{"bothRefused",
                    {"504 No L.", "504 No I either."},
                    {"TYPE L 8", "TYPE I"},
                    "Server odmítl binární režim přenosu: 504 No I either."},
        RepliesCase{"otherFailureIsNotRetried",
                    {"530 Not logged in."},
                    {"TYPE L 8"},
                    "Server odmítl binární režim přenosu: 530 Not logged in."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Uploads -----------------------------------------------------------------------------------

// What the scripted server saw of one upload.
struct Received {
    // Filled when the script reads the data to its end.
    std::string bytes;
    // Filled when the script reads only part of the data.
    std::size_t count = 0;
};

class UploadFaults : public testing::Test {
protected:
    // Runs `transfer` after the log-in, PASV (answered with `pasv`, or the usual reply) and the
    // STOR command, then serves NOOP and QUIT until the client leaves.
    void serve(std::function<void(ScriptedSession&)> transfer,
               std::string pasvAddress = "127,0,0,1") {
        // The lambda captures `this`, so a transfer can store what it saw in received_ before the
        // test reads it. pasvAddress only changes the address written into the PASV reply.
        server_ = std::make_unique<peers::ScriptedServer>(
            address_, [this, transfer, pasvAddress](ScriptedSession& session) {
                session.logIn();
                session.answerPassive(pasvAddress);
                session.acceptData();
                // A session whose next command is not STOR ends there, without running the
                // transfer.
                if (session.command().rfind("STOR ", 0) != 0) {
                    return;
                }
                transfer(session);
                session.serveRest();
            });
        client_ = ftptest::makeClient(server_->hostWithPort(), "jan", "heslo");
        // Connecting here means every test starts its upload on a logged-in client.
        client_->Connect();
    }

    // Uploads `size` bytes as "up.bin"; the error text, "" on success.
    std::string upload(std::size_t size) {
        // The bytes are kept in bytes_ so the test can compare them with what the server received.
        bytes_ = testsupport::randomBytes(size, 7);
        const std::string local = folder_.file("up.bin");
        testsupport::writeBytes(local, bytes_);
        return ftptest::errorOf([&] { client_->Upload(local, "up.bin"); });
    }

    std::int64_t sent() const { return client_->BytesSentInLastUpload(); }

    // Tests may change this before calling serve, as the IPv6 test does.
    std::string address_ = "127.0.0.1";
    testsupport::TempFolder folder_;
    std::unique_ptr<peers::ScriptedServer> server_;
    std::unique_ptr<ftp::TNMFTP> client_;
    std::string bytes_;
    Received received_;
};

// Large enough that the socket buffers of both sides cannot take it all.
constexpr std::size_t kLarge = 32 << 20;

TEST_F(UploadFaults, APassiveReplyNamingAnotherAddressStillUsesTheControlPeer) {
    serve(
        [this](ScriptedSession& s) {
            s.reply("150 Go.");
            received_.bytes = s.readDataToEnd();
            s.closeData();
            s.reply("226 Done.");
        },
        "127,0,0,9"); // a loopback address where nothing listens
    EXPECT_EQ(upload(100'000), "");
    EXPECT_TRUE(received_.bytes == bytes_);
    EXPECT_EQ(sent(), 100'000);
}

// Over ::1, the third command after USER and PASS must be EPSV, and a 125 start reply and a 250
// final reply must also count as success.
TEST_F(UploadFaults, EpsvCarriesTheUploadOverIpv6) {
    address_ = "::1";
    serve([this](ScriptedSession& s) {
        s.reply("125 Go.");
        received_.bytes = s.readDataToEnd();
        s.closeData();
        s.reply("250 Stored.");
    });
    EXPECT_EQ(upload(1'000'000), "");
    EXPECT_TRUE(received_.bytes == bytes_);
    EXPECT_EQ(server_->commands()[2], "EPSV");
}

TEST_F(UploadFaults, TheWholeFileArrivesAlthoughTheServerWroteToTheDataConnection) {
    // A byte the client leaves unread would turn a plain close into a reset that drops the
    // file's tail still on its way; the client ends its sending side and waits instead.
    serve([this](ScriptedSession& s) {
        s.reply("150 Go.");
        // One byte the client never asks for. The 200 ms pause lets it arrive before the server
        // starts reading.
        s.sendData("?");
        s.pause(200);
        received_.bytes = s.readDataToEnd();
        s.closeData();
        s.reply("226 Done.");
    });
    EXPECT_EQ(upload(kLarge), "");
    EXPECT_EQ(received_.bytes.size(), kLarge);
    EXPECT_TRUE(received_.bytes == bytes_);
}

// The 2.5 s check exceeds the 1 s reply limit but not the 10 s final-reply limit. The reply after
// the data must therefore be timed by finalReply, and the connection must stay up.
TEST_F(UploadFaults, ALateFinalReplyIsAwaitedPastTheReplyLimit) {
    serve([this](ScriptedSession& s) {
        s.reply("150 Go.");
        received_.bytes = s.readDataToEnd();
        s.closeData();
        s.pause(2500); // a server that checks the file before it answers
        s.reply("226 Checked and stored.");
    });
    client_->TimeLimits.reply = 1s;
    client_->TimeLimits.finalReply = 10s;
    EXPECT_EQ(upload(10'000), "");
    EXPECT_TRUE(received_.bytes == bytes_);
    EXPECT_TRUE(client_->Connected());
}

// The data arrives whole, but no final reply follows. The 1 s limit shows up in the message as "1
// s", and every one of the 10,000 bytes still counts as sent.
TEST_F(UploadFaults, AFinalReplyThatNeverComesEndsAtItsLimit) {
    serve([this](ScriptedSession& s) {
        s.reply("150 Go.");
        received_.bytes = s.readDataToEnd();
        s.closeData();
        s.waitForClose();
    });
    client_->TimeLimits.finalReply = 1s;
    EXPECT_EQ(upload(10'000), cz("Server nepotvrdil přijetí souboru up.bin do 1 s."));
    EXPECT_EQ(sent(), 10'000);
    EXPECT_FALSE(client_->Connected()); // the late reply would be taken for the next command's
}

// The upload fixture with a string parameter: each final reply in turn.
class FinalFailures : public UploadFaults, public testing::WithParamInterface<const char*> {};

// A 4xx or 5xx reply after all the bytes arrived fails the upload with that reply. The upload
// still counts all 200,000 bytes, and the connection stays usable.
TEST_P(FinalFailures, AfterAllBytesFailTheUpload) {
    serve([this](ScriptedSession& s) {
        s.reply("150 Go.");
        received_.bytes = s.readDataToEnd();
        s.closeData();
        s.reply(GetParam());
    });
    EXPECT_EQ(upload(200'000), cz("Server nepřijal soubor up.bin: ") + GetParam());
    EXPECT_EQ(sent(), 200'000);
    EXPECT_TRUE(received_.bytes == bytes_);
    EXPECT_TRUE(client_->Connected());
    EXPECT_EQ(client_->Size("up.bin"), std::nullopt); // in step: NOOP-like answer "200 Ok."
}

INSTANTIATE_TEST_SUITE_P(Scripted, FinalFailures,
                         testing::Values("426 Connection closed; transfer aborted.",
                                         "451 Failure writing to local file.",
                                         "552 Exceeded storage allocation."));

// A 553 reply to STOR means no data connection carries anything. The sent count is 0,
// StoreAcceptedInLastUpload is false, and the connection is kept.
TEST_F(UploadFaults, AStoreRefusedSendsNoData) {
    serve([](ScriptedSession& s) { s.reply("553 Could not create file."); });
    EXPECT_EQ(upload(1000), cz("Server odmítl uložit soubor up.bin: 553 Could not create file."));
    EXPECT_EQ(sent(), 0);
    EXPECT_FALSE(client_->StoreAcceptedInLastUpload()) << "the server made no file";
    EXPECT_TRUE(client_->Connected());
}

// The server reads 1 MiB (1,048,576 bytes) and closes. Bytes already in socket buffers count as
// sent, so sent() is at least what the server read and less than kLarge. The error must include
// that exact count.
TEST_F(UploadFaults, ADataConnectionCutHalfWayFailsWithTheCountWritten) {
    serve([this](ScriptedSession& s) {
        s.reply("150 Go.");
        received_.count = s.readData(1 << 20);
        s.closeData(); // unread bytes make it a reset
        s.reply("426 Connection closed; transfer aborted.");
    });
    const std::string error = upload(kLarge);
    EXPECT_NE(error.find("426 Connection closed; transfer aborted."), std::string::npos) << error;
    EXPECT_GE(sent(), static_cast<std::int64_t>(received_.count));
    EXPECT_LT(sent(), static_cast<std::int64_t>(kLarge));
    EXPECT_NE(error.find(std::to_string(sent())), std::string::npos) << error;
    EXPECT_TRUE(client_->StoreAcceptedInLastUpload()) << "a cut file may stand on the server";
}

// The loop ends at the first read shorter than 256 KiB, which is the end of the data. At 256 KiB
// per 20 ms, 32 MiB takes about 2.5 s.
TEST_F(UploadFaults, ProgressComesAFewTimesASecondFromTheFirstToTheLastByte) {
    serve([this](ScriptedSession& s) {
        s.reply("150 Go.");
        while (s.readData(256 * 1024) == 256 * 1024) {
            s.pause(20); // about 12 MB a second, after what the socket buffers took at once
        }
        s.closeData();
        s.reply("226 Done.");
    });
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    client_->OnProgress = [&](std::int64_t done, std::int64_t size) {
        reports.emplace_back(done, size);
    };
    const std::size_t size = kLarge;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(upload(size), "");
    const double seconds = ftptest::secondsSince(start);
    // The reports must begin at (0, size), end at (size, size) and rise strictly between. There
    // may be at most 4 reports per second of the transfer, plus 3.
    ASSERT_GE(reports.size(), 3u) << "the transfer took " << seconds << " s";
    EXPECT_EQ(reports.front(), std::make_pair(std::int64_t{0}, std::int64_t(size)));
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t(size), std::int64_t(size)));
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GT(reports[i].first, reports[i - 1].first) << i;
    }
    EXPECT_LE(reports.size(), static_cast<std::size_t>(seconds * 4) + 3) << seconds << " s";
}

// The 426 comes while the data connection stays open and unread. The client must stop on the reply
// within 5 s instead of waiting for the 10 s stall limit, and the error must give the count sent.
TEST_F(UploadFaults, AFailureReplyWhileSendingEndsTheUploadAtOnce) {
    serve([this](ScriptedSession& s) {
        s.reply("150 Go.");
        received_.count = s.readData(1 << 20);
        s.reply("426 Disk quota exceeded.");
        s.waitForClose(); // keeps the data connection open and stops reading it
    });
    const auto start = std::chrono::steady_clock::now();
    const std::string error = upload(kLarge);
    EXPECT_LT(ftptest::secondsSince(start), 5.0); // the stall limit is 10 s
    EXPECT_EQ(error, cz("Server přerušil přenos po ") + std::to_string(sent()) +
                         cz(" bajtech: 426 Disk quota exceeded."));
    EXPECT_LT(sent(), static_cast<std::int64_t>(kLarge));
}

// Both replies arrive in a single send. The failure after the 150 must still be seen and end the
// upload, with the count in the message.
TEST_F(UploadFaults, AFailureReplyInThePacketOfTheStartReplyEndsTheUpload) {
    serve([](ScriptedSession& s) {
        s.send("150 Go.\r\n451 Local error in processing.\r\n"); // one packet
        s.waitForClose();
    });
    EXPECT_EQ(upload(kLarge), cz("Server přerušil přenos po ") + std::to_string(sent()) +
                                  cz(" bajtech: 451 Local error in processing."));
}

// A 226 after 1 MiB is taken as success even though fewer than kLarge bytes went out. sent() tells
// how many did, and the connection is kept.
TEST_F(UploadFaults, AnEarlyConfirmationEndsTheUploadAndTheCountTells) {
    serve([this](ScriptedSession& s) {
        s.reply("150 Go.");
        received_.count = s.readData(1 << 20);
        s.reply("226 Enough, thanks.");
        s.waitForClose();
    });
    EXPECT_EQ(upload(kLarge), "");
    EXPECT_GE(sent(), static_cast<std::int64_t>(received_.count));
    EXPECT_LT(sent(), static_cast<std::int64_t>(kLarge));
    EXPECT_TRUE(client_->Connected());
}

// Nothing is read and no reply comes. The 0.5 s stall limit ends the upload, with the count in the
// message, and the connection is dropped because it is out of step.
TEST_F(UploadFaults, AStalledTransferEndsAtTheStallLimit) {
    serve([](ScriptedSession& s) {
        s.reply("150 Go.");
        s.waitForClose(); // never reads, never answers
    });
    client_->TimeLimits.stalledTransfer = 500ms;
    client_->TimeLimits.reply = 500ms;
    const std::string error = upload(kLarge);
    EXPECT_EQ(error, cz("Přenos se zastavil: server nepřijal žádná data po dobu 0,5 s (odesláno ") +
                         std::to_string(sent()) + cz(" bajtů)."));
    EXPECT_LT(sent(), static_cast<std::int64_t>(kLarge));
    EXPECT_FALSE(client_->Connected()); // no final reply came: the connection is out of step
}

TEST_F(UploadFaults, NoPassiveConnectionOnOfferFails) {
    const std::uint16_t nothingThere = peers::unusedPort("127.0.0.1");
    server_ = std::make_unique<peers::ScriptedServer>(address_, [=](ScriptedSession& s) {
        s.logIn();
        s.expect("PASV", "502 Passive mode not allowed.");
        s.expect("PASV", s.pasvReply(nothingThere));
        s.waitForClose();
    });
    client_ = ftptest::makeClient(server_->hostWithPort(), "jan", "heslo");
    client_->Connect();
    EXPECT_EQ(upload(10),
              cz("Server nenabídl pasivní datové spojení: 502 Passive mode not allowed."));
    const std::string error = upload(10);
    EXPECT_EQ(error.rfind(cz("Nelze otevřít datové spojení na 127.0.0.1:"), 0), 0u) << error;
    EXPECT_NE(error.find(cz("spojení odmítnuto.")), std::string::npos) << error;
}

// ---- Size, rename, delete, quit ---------------------------------------------------------------

struct SizeCase {
    // The size expected from Size: set only for a 213 reply with a number.
    const char* reply;
    std::optional<std::int64_t> size;
    // Expected from Exists: true on any 213 reply, false on 550, empty on anything else.
    std::optional<bool> exists;
};

class SizeReplies : public testing::TestWithParam<SizeCase> {};

// Spaces around the number are accepted ("213  77 " gives 77), and 4294967296000 shows that sizes
// past 32 bits are kept. "12abc" and a bare 213 give no size. In every case the client stays
// connected.
TEST_P(SizeReplies, GiveTheSizeOnlyOn213) {
    const std::string reply = GetParam().reply;
    peers::ScriptedServer server("127.0.0.1", [reply](ScriptedSession& s) {
        s.logIn();
        s.expect("SIZE 20240131.zip.gpg", reply);
        s.serveRest();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->Connect();
    EXPECT_EQ(client->Size("20240131.zip.gpg"), GetParam().size);
    EXPECT_TRUE(client->Connected());
}

TEST_P(SizeReplies, TellWhetherTheFileExistsOn213And550Only) {
    const std::string reply = GetParam().reply;
    peers::ScriptedServer server("127.0.0.1", [reply](ScriptedSession& s) {
        s.logIn();
        s.expect("SIZE 20240131.zip.gpg", reply);
        s.serveRest();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->Connect();
    EXPECT_EQ(client->Exists("20240131.zip.gpg"), GetParam().exists);
    EXPECT_TRUE(client->Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, SizeReplies,
    testing::Values(SizeCase{"213 1048579", 1048579, true}, SizeCase{"213 0", 0, true},
                    SizeCase{"213  77 ", 77, true},
                    SizeCase{"213 4294967296000", 4294967296000, true},
                    SizeCase{"213 12abc", std::nullopt, true}, SizeCase{"213", std::nullopt, true},
                    SizeCase{"550 Could not get file size.", std::nullopt, false},
                    SizeCase{"500 Unknown command.", std::nullopt, std::nullopt},
                    SizeCase{"502 Not implemented.", std::nullopt, std::nullopt},
                    SizeCase{"421 Closing.", std::nullopt, std::nullopt}));

class RenameReplies : public testing::TestWithParam<RepliesCase> {};

// RNTO is sent only after a 350 reply to RNFR. Any other reply, even 200, fails the rename, and a
// refused RNTO fails it with its own reply.
TEST_P(RenameReplies, SucceedOnlyOn350ThenA2xx) {
    expectOutcome(GetParam(), [](ftp::TNMFTP& client) { client.Rename("a.gpg.part", "a.gpg"); });
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, RenameReplies,
    testing::Values(
        RepliesCase{
            "renamed", {"350 Ready.", "250 Renamed."}, {"RNFR a.gpg.part", "RNTO a.gpg"}, ""},
        RepliesCase{"sourceRefused",
                    {"550 No such file."},
                    {"RNFR a.gpg.part"},
                    "Server odmítl přejmenovat soubor a.gpg.part na a.gpg: 550 No such "
                    "file."},
        RepliesCase{"sourceNotTaken",
                    {"200 Ok."},
                    {"RNFR a.gpg.part"},
                    "Server odmítl přejmenovat soubor a.gpg.part na a.gpg: 200 Ok."},
        RepliesCase{"renameUnknown",
                    {"502 RNFR not implemented."},
                    {"RNFR a.gpg.part"},
                    "Server odmítl přejmenovat soubor a.gpg.part na a.gpg: 502 RNFR not "
                    "implemented."},
        RepliesCase{"targetRefused",
                    {"350 Ready.", "553 File exists."},
                    {"RNFR a.gpg.part", "RNTO a.gpg"},
                    "Server odmítl přejmenovat soubor a.gpg.part na a.gpg: 553 File "
                    "exists."}),
    [](const auto& info) { return std::string(info.param.name); });

// The same DELE twice: a 250 reply succeeds, and a 550 reply fails with the reply quoted. The
// connection stays usable.
TEST(DeleteReplies, SucceedOnlyOnA2xx) {
    peers::ScriptedServer server("127.0.0.1", [](ScriptedSession& s) {
        s.logIn();
        s.expect("DELE a.gpg.part", "250 Deleted.");
        s.expect("DELE a.gpg.part", "550 No such file.");
        s.serveRest();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->Connect();
    EXPECT_EQ(ftptest::errorOf([&] { client->Delete("a.gpg.part"); }), "");
    EXPECT_EQ(ftptest::errorOf([&] { client->Delete("a.gpg.part"); }),
              cz("Server odmítl smazat soubor a.gpg.part: 550 No such file."));
    EXPECT_TRUE(client->Connected());
}

// The QUIT limit is separate from the reply limit. Disconnect must return in under 5 s, not 10 s,
// and leave the client disconnected, with QUIT as the last command the server saw.
TEST(Quit, AnUnansweredQuitEndsAtTheQuitLimitAndClosesTheConnection) {
    peers::ScriptedServer server("127.0.0.1", [](ScriptedSession& s) {
        s.logIn();
        s.command();      // QUIT, never answered
        s.waitForClose(); // the connection stays open from this side
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->TimeLimits.quit = 500ms; // the reply limit stays at 10 s
    client->Connect();
    const auto start = std::chrono::steady_clock::now();
    client->Disconnect();
    EXPECT_LT(ftptest::secondsSince(start), 5.0);
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ(server.commands().back(), "QUIT");
}

// ---- Encoding ---------------------------------------------------------------------------------

TEST(Encoding, NamesAndPasswordsGoOutInTheEncodingChosen) {
    // In UTF-8, the server's replies are read as UTF-8 too; a password that a server repeats is
    // masked in either encoding.
    const std::string password = "Heslo-žluťoučký"; // UTF-8 literal
    // The same scenario runs in each encoding against a fresh server. The scripts match only
    // command prefixes such as "SIZE ", so one script serves both.
    for (const auto encoding : {ftp::TFtpEncoding::Windows1250, ftp::TFtpEncoding::Utf8}) {
        const bool utf8 = encoding == ftp::TFtpEncoding::Utf8;
        SCOPED_TRACE(utf8 ? "UTF-8" : "Windows-1250");
        // Gives each command as it should appear on the wire in the encoding under test.
        const auto sent = [&](const std::string& utf8Text) {
            return utf8 ? utf8Text : cz(utf8Text);
        };
        peers::ScriptedServer server("127.0.0.1", [&](ScriptedSession& s) {
            s.logIn();
            s.expect("SIZE ", "550 Soubor zpráva.gpg není.");
            s.expect("RNFR ", "350 Ready.");
            s.expect("RNTO ", "250 Renamed.");
            // The reply's bytes are the same in both encodings, and the password in it must still
            // be masked when the client reads the reply as Windows-1250.
            s.expect("DELE ", "550 Heslo " + password + " je špatně."); // UTF-8 always
            s.serveRest();
        });
        auto client = ftptest::makeClient(server.hostWithPort(), cz("jiří"), cz(password));
        client->Encoding = encoding;
        client->Connect();
        EXPECT_EQ(client->Exists(cz("zpráva.gpg")), false);
        client->Rename(cz("zpráva.gpg.part"), cz("zpráva_2.gpg"));
        const std::string error = ftptest::errorOf([&] { client->Delete(cz("zpráva_2.gpg")); });
        // Read as Windows-1250, the reply keeps the bytes it came in.
        EXPECT_EQ(error, cz("Server odmítl smazat soubor zpráva_2.gpg: 550 Heslo **** je ") +
                             (utf8 ? cz("špatně.") : std::string("špatně.")));
        client->Disconnect();
        const std::vector<std::string> commands = server.commands();
        const std::vector<std::string> expected = {
            sent("USER jiří"),
            sent("PASS " + password),
            sent("SIZE zpráva.gpg"),
            sent("RNFR zpráva.gpg.part"),
            sent("RNTO zpráva_2.gpg"),
            sent("DELE zpráva_2.gpg"),
            "QUIT",
        };
        // Compares every command byte for byte, including the password in PASS.
        EXPECT_EQ(commands, expected);
    }
}

// The server reads the SIZE command and closes without answering. Size must throw the
// closed-connection error instead of returning an unknown size, and the client must end
// disconnected.
TEST(SizeFailures, AConnectionLostIsAnErrorNotAnUnknownSize) {
    peers::ScriptedServer server("127.0.0.1", [](ScriptedSession& s) {
        s.logIn();
        s.command();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->Connect();
    EXPECT_EQ(ftptest::errorOf([&] { client->Size("x.bin"); }), cz("Server ukončil spojení."));
    EXPECT_FALSE(client->Connected());
}

} // namespace
