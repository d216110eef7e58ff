// Connecting: the forms of the server's address, refused and unknown hosts, the addresses of a
// host tried in turn, the reuse of a live connection, the connected state, and what the client
// refuses before it sends anything.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FtpTestSupport.h"
#include "ftp/Connecting.h"
#include "peers/FtpPeers.h"
#include "peers/ScriptedServer.h"
#include "platform/Text.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using platform::cz;

// One refused-connection case: `address` is where an unused port is looked for, and `shown` is the
// same address as it is written in the client's Host and so in the expected error, with IPv6 in
// brackets so that a port can follow it.
struct RefusedCase {
    const char* address;
    const char* shown;
};

class RefusedConnection : public testing::TestWithParam<RefusedCase> {};

// peers::unusedPort gives a port on the address where nothing listens, so Connect is refused at
// once instead of running into the connect limit. The error must name the server exactly as Host
// holds it, for example "[::1]:port", and the client must report itself not connected afterwards.
TEST_P(RefusedConnection, FailsAtOnceNamingTheServer) {
    const std::string port = std::to_string(peers::unusedPort(GetParam().address));
    const std::string host = GetParam().shown + (":" + port);
    auto client = ftptest::makeClient(host, "u", "p");
    EXPECT_EQ(ftptest::errorOf([&] { client->Connect(); }),
              cz("Nelze se připojit k serveru ") + host + cz(": spojení odmítnuto."));
    EXPECT_FALSE(client->Connected());
}

// Runs the refusal on both loopback families: IPv4 written plainly, IPv6 in brackets.
INSTANTIATE_TEST_SUITE_P(Loopback, RefusedConnection,
                         testing::Values(RefusedCase{"127.0.0.1", "127.0.0.1"},
                                         RefusedCase{"::1", "[::1]"}));

TEST(Connecting, TriesEveryAddressOfAHostInTurn) {
    // A host whose first address refuses and whose second one listens: as "localhost" may
    // resolve to ::1 and 127.0.0.1 with a server on one of them only.
    peers::ScriptedServer server("127.0.0.1", [](peers::ScriptedSession& session) {
        session.reply("220 Here.");
        session.waitForClose();
    });
    // The two addresses are resolved separately so that the test can put them in a chosen order:
    // the refusing one first and the listening one second. connectToAny must pass over the first
    // and connect to the second.
    const ftp::Resolution refusing = ftp::resolveHost("::1", peers::unusedPort("::1"));
    const ftp::Resolution listening = ftp::resolveHost("127.0.0.1", server.port());
    // Each literal address resolves to a single entry; these asserts guard the `[0]` indexing
    // below.
    ASSERT_EQ(refusing.addresses.size(), 1u);
    ASSERT_EQ(listening.addresses.size(), 1u);
    // Default limits with an empty idle function, so the wait runs with no callback.
    ftp::FtpTimeLimits limits;
    const std::function<void()> idle;
    const ftp::IdleWait wait(limits, idle);

    // "serveru" and "twofold:21" are only words for an error message. Success is shown by the
    // socket's peer address, which must be the listening server and not the refusing address tried
    // before it.
    const ftp::Socket socket = ftp::connectToAny({refusing.addresses[0], listening.addresses[0]},
                                                 cz("serveru"), "twofold:21", wait);
    ASSERT_TRUE(socket.isOpen());
    EXPECT_EQ(socket.peerAddress()->text(), "127.0.0.1:" + std::to_string(server.port()));

    // Both refusing: every address and its reason is named.
    const std::string error = ftptest::errorOf([&] {
        // The same refusing address is given twice. The expected text lists every failed address
        // with its reason, joined by "; " and ended by ".", after one common prefix.
        ftp::connectToAny({refusing.addresses[0], refusing.addresses[0]}, cz("serveru"),
                          "twofold:21", wait);
    });
    const std::string each = refusing.addresses[0].text() + cz(" – spojení odmítnuto");
    EXPECT_EQ(error, cz("Nelze se připojit k serveru twofold:21: ") + each + "; " + each + ".");
}

// The full queue makes the connect hang. Only the client's own connect limit can end it, and the
// message shows that limit in seconds with a decimal comma: 300 ms becomes "0,3 s".
TEST(Connecting, AServerThatNeverAcceptsEndsAtTheConnectLimit) {
    // A listener whose queue is full: the system drops further connection requests, so a
    // connect neither succeeds nor fails, like one to a dead host.
    peers::FullListener listener("127.0.0.1");
    auto client = ftptest::makeClient("127.0.0.1:" + std::to_string(listener.port()), "u", "p");
    client->TimeLimits.connect = 300ms;
    EXPECT_EQ(ftptest::errorOf([&] { client->Connect(); }),
              cz("Nelze se připojit k serveru 127.0.0.1:") + std::to_string(listener.port()) +
                  cz(": nepřipojeno do 0,3 s."));
}

// Names under ".invalid" never resolve. Only the prefix is compared, with rfind at position 0, and
// it shows that the default port 21 is added when Host has no port.
TEST(Connecting, NamesAHostThatDoesNotResolve) {
    auto client = ftptest::makeClient("no-such-host.invalid", "u", "p");
    const std::string error = ftptest::errorOf([&] { client->Connect(); });
    // The reason depends on the resolver: no such name, or no answer at all.
    EXPECT_EQ(error.rfind(cz("Nelze se připojit k serveru no-such-host.invalid:21: "), 0), 0u)
        << error;
    EXPECT_FALSE(client->Connected());
}

TEST(Connecting, ResolvesANameToTheServer) {
    auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    auto client = ftptest::makeClient("localhost:" + std::to_string(server->port()),
                                      server->account().user, server->account().password);
    client->Connect();
    EXPECT_TRUE(client->Connected());
}

// One invalid-settings case. The fields go into Host, Port, Proxy and ProxyPort, and `error` is
// the whole expected text, passed through cz like the other expected texts.
struct SettingsCase {
    const char* host;
    int port;
    const char* proxy;
    int proxyPort;
    const char* error; // UTF-8
};

class InvalidSettings : public testing::TestWithParam<SettingsCase> {};

// No server exists here. If the client tried to connect, the result would be a connection error
// instead of the expected text, so each case proves that the settings are checked before any
// socket is opened.
TEST_P(InvalidSettings, AreRefusedBeforeAnyConnection) {
    const SettingsCase& c = GetParam();
    auto client = ftptest::makeClient(c.host, "u", "p");
    client->Port = c.port;
    client->Proxy = c.proxy;
    client->ProxyPort = c.proxyPort;
    EXPECT_EQ(ftptest::errorOf([&] { client->Connect(); }), cz(c.error));
}

// A ProxyPort of 0 is accepted while Proxy is empty, as in the first five rows. The port is
// checked for 0 and for values above 65535, such as 70000. A port in Host or Proxy must be numeric
// and non-zero, and "[::1" fails for its unclosed bracket.
INSTANTIATE_TEST_SUITE_P(
    Refused, InvalidSettings,
    testing::Values(SettingsCase{"", 21, "", 0, "Není zadána adresa FTP serveru."},
                    SettingsCase{"host:0", 21, "", 0, "Adresa FTP serveru \"host:0\" není platná."},
                    SettingsCase{"[::1", 21, "", 0, "Adresa FTP serveru \"[::1\" není platná."},
                    SettingsCase{"host", 0, "", 0, "Port FTP serveru 0 není platný."},
                    SettingsCase{"host", 70000, "", 0, "Port FTP serveru 70000 není platný."},
                    SettingsCase{"host", 21, "proxy", 0, "Port proxy serveru 0 není platný."},
                    SettingsCase{"host", 21, "proxy:x", 21,
                                 "Adresa proxy serveru \"proxy:x\" není platná."}));

// A server that counts its sessions: the first answers NOOP until the client leaves; the second
// answers its first NOOP with 421 and closes, as a server whose idle limit has passed.
void reuseScript(peers::ScriptedSession& session) {
    // Every session logs the client in. The loop ends when command() returns empty, which happens
    // once the client has gone.
    session.logIn();
    for (std::string command = session.command(); !command.empty(); command = session.command()) {
        // index() == 1 selects the second session only. The first and third sessions answer every
        // NOOP with 200.
        if (command == "NOOP" && session.index() == 1) {
            session.reply("421 Idle timeout, closing.");
            return;
        }
        session.reply(command == "QUIT" ? "221 Bye." : "200 Ok.");
    }
}

// Trace: Connect logs in, which is session 0. The second Connect sends NOOP, gets 200 and keeps
// the connection. After the password changes, Connect sends QUIT and logs in again as session 1.
// The next Connect's NOOP gets 421, so session 2 logs in, giving three sessions in all.
TEST(Reconnecting, KeepsALiveConnectionAndReplacesAChangedOrDeadOne) {
    peers::ScriptedServer server("127.0.0.1", reuseScript);
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo-1");
    client->Connect();
    client->Connect(); // alive, same settings: kept
    EXPECT_EQ(server.sessions(), 1);

    client->Password = "heslo-2";
    client->Connect(); // changed settings: QUIT, then a new log-in
    EXPECT_EQ(server.sessions(), 2);

    client->Connect(); // the NOOP gets 421: the connection is replaced
    EXPECT_EQ(server.sessions(), 3);
    EXPECT_TRUE(client->Connected());

    const std::vector<std::string> expected{"USER jan", "PASS heslo-1", "NOOP",
                                            "QUIT",     "USER jan",     "PASS heslo-2",
                                            "NOOP",     "USER jan",     "PASS heslo-2"};
    // Any commands the third session records after its log-in are cut off. Only the sequence up to
    // that log-in is compared.
    std::vector<std::string> commands = server.commands();
    commands.resize(std::min(commands.size(), expected.size()));
    EXPECT_EQ(commands, expected);
    EXPECT_TRUE(server.failures().empty());
}

// The script logs in, pauses 100 ms and returns, which closes the connection. Connected() must
// turn false without any call being made, polled for up to 10 s. A later operation must then fail
// with the not-connected error, not with a socket error.
TEST(ConnectedState, TurnsFalseWhenTheServerCloses) {
    peers::ScriptedServer server("127.0.0.1", [](peers::ScriptedSession& session) {
        session.logIn();
        session.pause(100);
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->Connect();
    EXPECT_TRUE(peers::waitFor([&] { return !client->Connected(); }, 10.0));
    EXPECT_EQ(ftptest::errorOf([&] { client->Mode(ftp::MODE_BYTE); }),
              cz("Klient není připojen k FTP serveru."));
}

// A default-constructed client that never connected. Passive is set as makeClient sets it. Every
// operation must throw the same not-connected text, and Disconnect on such a client must neither
// throw nor change the state.
TEST(ConnectedState, OperationsWithoutAConnectionFailAndDisconnectDoesNothing) {
    ftp::TNMFTP client;
    client.Passive = true;
    const std::string notConnected = cz("Klient není připojen k FTP serveru.");
    EXPECT_EQ(ftptest::errorOf([&] { client.Mode(ftp::MODE_BYTE); }), notConnected);
    EXPECT_EQ(ftptest::errorOf([&] { client.Upload("/etc/hostname", "x"); }), notConnected);
    EXPECT_EQ(ftptest::errorOf([&] { client.Size("x"); }), notConnected);
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
}

// Logs the client in, then serves whatever follows.
void obligingScript(peers::ScriptedSession& session) {
    session.logIn();
    session.serveRest();
}

// Each refusal below must come before anything is sent: a CRLF in the remote name, a missing local
// file, a folder given as a file, an LF in a SIZE argument, the unsupported mode 1, and active
// mode. The connection must survive all of them.
TEST(Refusals, NothingIsSentForAnUploadThatCannotStart) {
    peers::ScriptedServer server("127.0.0.1", obligingScript);
    testsupport::TempFolder folder;
    const std::string local = folder.file("a.bin");
    testsupport::writeBytes(local, "abc");
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    client->Connect();

    EXPECT_EQ(ftptest::errorOf([&] { client->Upload(local, "a.bin\r\nDELE important.dat"); }),
              cz("Příkaz STOR nelze odeslat: jeho údaje obsahují znak konce řádku."));
    EXPECT_EQ(ftptest::errorOf([&] { client->Upload(folder.file("missing.bin"), "m.bin"); }),
              cz("Soubor ") + folder.file("missing.bin") + cz(" nelze otevřít pro čtení."));
    EXPECT_EQ(ftptest::errorOf([&] { client->Upload(folder.path(), "folder.bin"); }),
              cz("Soubor ") + folder.path() + cz(" nelze otevřít pro čtení."));
    EXPECT_EQ(ftptest::errorOf([&] { client->Size("x\ny"); }),
              cz("Příkaz SIZE nelze odeslat: jeho údaje obsahují znak konce řádku."));
    EXPECT_EQ(ftptest::errorOf([&] { client->Mode(1); }),
              cz("Režim přenosu 1 klient nepodporuje."));
    client->Passive = false;
    EXPECT_EQ(ftptest::errorOf([&] { client->Upload(local, "a.bin"); }),
              cz("Klient umí jen pasivní datová spojení: Passive musí být zapnuto."));

    EXPECT_TRUE(client->Connected());
    client->Disconnect();
    // QUIT reaches the server asynchronously, so the test waits for the third command before it
    // compares the full list. That list holds only the log-in and QUIT.
    EXPECT_TRUE(peers::waitFor([&] { return server.commands().size() >= 3; }, 10.0));
    EXPECT_EQ(server.commands(), (std::vector<std::string>{"USER jan", "PASS heslo", "QUIT"}));
}

// The CR LF in the user name must be caught before USER is sent, so Connect fails and leaves the
// client disconnected.
TEST(Refusals, AUserNameCannotInjectACommand) {
    peers::ScriptedServer server("127.0.0.1", obligingScript);
    auto client = ftptest::makeClient(server.hostWithPort(), "jan\r\nDELE x", "heslo");
    EXPECT_EQ(ftptest::errorOf([&] { client->Connect(); }),
              cz("Příkaz USER nelze odeslat: jeho údaje obsahují znak konce řádku."));
    EXPECT_FALSE(client->Connected());
}

// The greeting is never read, so the socket stays readable and every wait returns at once.
TEST(IdleCallback, ComesEverySliceAlsoWhenTheSocketIsAlwaysReady) {
    // As in a fast transfer: every wait returns at once, and yet the window must be pumped.
    peers::ScriptedServer server("127.0.0.1", [](peers::ScriptedSession& session) {
        session.reply("220 Never read.");
        session.waitForClose();
    });
    ftp::FtpTimeLimits limits;
    int calls = 0;
    const std::function<void()> idle = [&] { ++calls; };
    const ftp::IdleWait wait(limits, idle);
    std::string failure;
    const ftp::Socket socket = ftp::connectToAddress(
        ftp::resolveHost("127.0.0.1", server.port()).addresses.at(0), wait, failure);
    ASSERT_TRUE(socket.isOpen()) << failure;
    // The count is reset so that idle calls made while connecting do not count.
    calls = 0;
    // The loop spans ten poll slices. Each until() has a deadline 10 s beyond that, so it returns
    // because the socket is ready, not because the deadline passed. At least 5 calls show the
    // callback still comes about once a slice.
    const auto end = std::chrono::steady_clock::now() + 10 * limits.pollSlice;
    while (std::chrono::steady_clock::now() < end) {
        ftp::PollEntry entry{&socket, ftp::kReadable};
        ASSERT_TRUE(wait.until({&entry, 1}, end + std::chrono::seconds(10)));
    }
    EXPECT_GE(calls, 5);
}

// The server waits 400 ms before its greeting. OnIdle must be called at least twice while Connect
// waits for it.
TEST(IdleCallback, IsCalledWhileTheClientWaits) {
    peers::ScriptedServer server("127.0.0.1", [](peers::ScriptedSession& session) {
        session.pause(400);
        session.logIn();
        session.serveRest();
    });
    auto client = ftptest::makeClient(server.hostWithPort(), "jan", "heslo");
    int calls = 0;
    client->OnIdle = [&] { ++calls; };
    client->Connect();
    EXPECT_GE(calls, 2);
}

} // namespace
