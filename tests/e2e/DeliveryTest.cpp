// Whole deliveries by the real program with /auto: the files packed, encrypted and uploaded to a
// real FTP server (directly, through the OPEN-style proxy or through Debian's user@host proxy),
// the uploaded file opened with the demo secret key, the sources left, deleted or moved as
// configured, and the exit status that a scheduler reads. A later run of the same day never
// replaces an earlier delivery. Servers that fail on purpose stop the run and leave every source
// in place.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base64/PasswordText.h"
#include "e2e/ProgramFixture.h"
#include "peers/ScriptedServer.h"
#include "platform/SystemError.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "support/ReadOnlyFolder.h"

using peers::ScriptedSession;
using platform::cz;
using testsupport::randomBytes;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

namespace {

// Data files live in their own temporary folder `data`. `moveBase` is a folder below the program
// folder that the move tests create and empty.
class Delivery : public e2etest::EncryptingProgram {
protected:
    testsupport::TempFolder data;
    // The trailing slash lets `moveBase + today() + "/"` name the dated folder that moved sources
    // go into.
    const std::string moveBase = folder.file("archiv") + "/";

    // A data file (below a subfolder when `name` has one); its path.
    std::string source(const std::string& name, const std::string& bytes) {
        const std::string path = data.file(name);
        // A name such as "sub/b.bin" or "locked/c.txt" needs its folder created before the file
        // can be written.
        fs::create_directories(fs::path(path).parent_path());
        writeBytes(path, bytes);
        return path;
    }

    // The lines of a run that reached the upload, from the connection on, when the archive's
    // final name on the server is `finalName`.
    static std::vector<std::string> uploadLines(std::int64_t size, const std::string& finalName) {
        // The same size appears as both the expected and the sent count, and again as the server's
        // size. A short upload would change one of these three numbers.
        const std::string count = std::to_string(size);
        // These nine lines run from connecting to a checked upload: stored under `finalName` plus
        // ".part`, then renamed. SameDayRerun reuses them from the fourth line on.
        return {cz("@ Připojování k FTP serveru..."),
                "@ Transfer souboru...",
                "@ Upload ",
                cz("@ Ukládání pod dočasným názvem ") + finalName +
                    cz(".part, konečný název bude ") + finalName,
                cz("@ Kontrola výsledku souboru..."),
                cz("@ Očekávaná velikost ") + count + cz(" bytů; odesláno celkově ") + count +
                    cz(" bytů"),
                cz("@ Velikost souboru na serveru ") + count + cz(" bytů"),
                cz("@ Soubor přejmenován na konečný název ") + finalName,
                cz("@ Data odeslána v pořádku...")};
    }
    static std::string finalLine() {
        // The line ends in a space and two tabs, and log lines are compared exactly.
        return cz("@ Odeslání dat na FTP server proběhlo v pořádku. Program bude ukončen. \t\t");
    }

    // The log from the line `first` on.
    std::vector<std::string> logFrom(const std::string& first) const {
        const auto lines = logLines();
        // If `first` is not in the log, `found` is the end and the result is empty, so a
        // comparison against it fails and shows the whole expected list.
        const auto found = std::find(lines.begin(), lines.end(), first);
        return {found, lines.end()};
    }

    // This is the archive the run encrypted in its work folder, named by the day; the server's
    // copy must match it byte for byte.
    std::string encryptedInWorkFolder() const { return workFile(today() + ".zip.gpg"); }
};

// `kind` is the server type to start; `address` is the address it listens on, so the vsftpd case
// at "::1" runs over IPv6 loopback.
struct ServerCase {
    peers::ServerKind kind;
    const char* address;
};

class DeliveryTo : public Delivery, public testing::WithParamInterface<ServerCase> {};

TEST_P(DeliveryTo, TheServerGetsTheEncryptedArchiveOfEveryListedFile) {
    const auto server = peers::startServer(GetParam().kind, GetParam().address);
    std::string text;
    // Three hundred lines of text with non-ASCII letters and CRLF endings make a text source
    // several kilobytes long.
    for (int line = 1; line <= 300; ++line) {
        text += cz("Řádek ") + std::to_string(line) + cz(": Příliš žluťoučký kůň\r\n");
    }
    // 200 000 bytes of binary content sit beside the text.
    const std::string binary = randomBytes(200'000, 1);
    const std::string a = source("zprava.txt", text);
    const std::string b = source("data.bin", binary);
    const std::string c = source("Účty září.csv", "1;2;3\n"); // the file system's name in UTF-8
    writeSettings(connectionTo(*server, GetParam().address), {a, b, cz(c)});

    // Status 0 means that the archive was delivered.
    EXPECT_EQ(run({"/auto"}), 0);

    // This is the first delivery on this server today, so it carries the plain date name without a
    // numeric suffix.
    const std::string delivered = server->home() + "/" + today() + ".zip.gpg";
    ASSERT_TRUE(fs::exists(delivered)) << server->name();
    EXPECT_EQ(readBytes(delivered), readBytes(encryptedInWorkFolder())) << "byte for byte";
    // The entries come back in the order of the settings' file list, and that order is what the
    // loop below checks.
    const auto entries = openEncrypted(delivered);
    ASSERT_EQ(entries.size(), 3u);
    const std::vector<std::pair<Text, std::string>> packed = {
        {"zprava.txt", text}, {"data.bin", binary}, {cz("Účty září.csv"), "1;2;3\n"}};
    for (std::size_t i = 0; i < packed.size(); ++i) {
        EXPECT_EQ(entries[i].name, packed[i].first) << i;
        // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing 200 000 bytes.
        EXPECT_TRUE(entries[i].data == packed[i].second) << i;
    }

    // The delivered file's size feeds both the encryption line and all three size figures in the
    // upload lines.
    const auto size = static_cast<std::int64_t>(fs::file_size(delivered));
    auto expected = runStart();
    for (const char* line :
         {"@ Kontrola seznamu souborů", "@ Zipování souborů...", "@ Zazipováno celkem 3"}) {
        expected.push_back(cz(line));
    }
    // "Zazipováno celkem 3" is logged twice: alone, then with the size of the .zip left in the
    // work folder.
    expected.push_back(cz("@ Zazipováno celkem 3; celková velikost ") +
                       std::to_string(fs::file_size(workFile(today() + ".zip"))) + cz(" bytů"));
    expected.push_back(cz("@ Šifrování souboru..."));
    expected.push_back(cz("@ Šifrovaný soubor ") + encryptedInWorkFolder() + cz(" o velikosti ") +
                       std::to_string(size) + cz(" bytů"));
    for (const auto& line : uploadLines(size, today() + ".zip.gpg")) {
        expected.push_back(line);
    }
    expected.push_back(finalLine());
    EXPECT_EQ(logLines(), expected);
    EXPECT_TRUE(fs::exists(a) && fs::exists(b) && fs::exists(c)) << "FilesMoveTo is 0";
}

// Each parameter set runs the test against a real server: pyftpdlib over IPv4 and vsftpd over
// IPv6.
INSTANTIATE_TEST_SUITE_P(RealServers, DeliveryTo,
                         testing::Values(ServerCase{peers::ServerKind::Pyftpdlib, "127.0.0.1"},
                                         ServerCase{peers::ServerKind::Vsftpd, "::1"}),
                         [](const auto& info) {
                             // The generated test names are the server names, so a failure shows
                             // which server was in use.
                             return std::string(info.param.kind == peers::ServerKind::Pyftpdlib
                                                    ? "pyftpdlib"
                                                    : "vsftpd");
                         });

TEST_F(Delivery, TheSourcesAreLeftDeletedOrMovedAsConfigured) {
    // One server serves every case. Each case's delivery shows up in the log, and the log is
    // checked only from the "Data odeslána" line on.
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    struct Case {
        int filesMoveTo;
        std::vector<std::string> disposalLines;
        bool left, moved;
    };
    // With 0 and 3 the sources stay and no disposal line is logged. With 1 both are deleted; with
    // 2 both go into the dated folder.
    const std::vector<Case> cases = {
        {0, {}, true, false},
        {1,
         {cz("@ Probíhá mazání souborů - 2 souborů"), cz("@ Datové soubory smazány. ")},
         false,
         false},
        {2,
         {cz("@ Probíhá přesun souborů - 2 souborů"), cz("@ Datové soubory byly přesunuty. ")},
         false,
         true},
        {3, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filesMoveTo);
        // Resetting the move folder and the log per case keeps the dated folder and the logged
        // lines of one case from leaking into the next.
        fs::remove_all(moveBase);
        fs::create_directory(moveBase);
        fs::remove(logPath);
        // The case number goes into the contents, so the a.txt moved in case 2 must read "a 2".
        const std::string a = source("a.txt", "a " + std::to_string(c.filesMoveTo));
        // b lies in the subfolder "sub", yet the move puts it straight into the dated folder as
        // "b.bin".
        const std::string b = source("sub/b.bin", randomBytes(5000, c.filesMoveTo));
        writeSettings(connectionTo(*server, "127.0.0.1") + "FilesMoveTo=" +
                          std::to_string(c.filesMoveTo) + "\r\nFilesMoveToDir=" + moveBase + "\r\n",
                      {a, b});
        // b's bytes are read before the run, because the run may delete or move b.
        const std::string bBytes = readBytes(b);

        EXPECT_EQ(run({"/auto"}), 0);

        EXPECT_EQ(fs::exists(a), c.left);
        EXPECT_EQ(fs::exists(b), c.left);
        const std::string dated = moveBase + today() + "/";
        EXPECT_EQ(fs::exists(dated), c.moved);
        if (c.moved) {
            EXPECT_EQ(readBytes(dated + "a.txt"), "a 2");
            EXPECT_TRUE(readBytes(dated + "b.bin") == bBytes);
        }
        auto expected = std::vector<std::string>{cz("@ Data odeslána v pořádku...")};
        expected.insert(expected.end(), c.disposalLines.begin(), c.disposalLines.end());
        expected.push_back(finalLine());
        // Only the tail after the upload is compared, because the earlier lines are checked by
        // TheServerGetsTheEncryptedArchiveOfEveryListedFile.
        EXPECT_EQ(logFrom(cz("@ Data odeslána v pořádku...")), expected);
    }
}

TEST_F(Delivery, ASecondMoveOnTheSameDayReusesTheFolderAndReplacesWhatItHolds) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    fs::create_directory(moveBase);
    const std::string settings =
        connectionTo(*server, "127.0.0.1") + "FilesMoveTo=2\r\nFilesMoveToDir=" + moveBase + "\r\n";
    // Each run rewrites a.txt, because the previous run moved it away; the same name and new
    // contents test that the move replaces the older copy.
    for (const char* bytes : {"morning", "evening"}) {
        writeSettings(settings, {source("a.txt", bytes)});
        EXPECT_EQ(run({"/auto"}), 0) << bytes;
        // After the evening run, the dated folder holds the evening bytes, so the second move
        // overwrote the morning file.
        EXPECT_EQ(readBytes(moveBase + today() + "/a.txt"), bytes);
    }
    // The server keeps both deliveries, each under its own name.
    for (const auto& [name, bytes] : {std::pair{today() + ".zip.gpg", "morning"},
                                      std::pair{today() + "_2.zip.gpg", "evening"}}) {
        const auto entries = openEncrypted(server->home() + "/" + name);
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0].data, bytes) << name;
    }
}

class SameDayRerun : public Delivery, public testing::WithParamInterface<ServerCase> {};

// Both runs go to the same server and the same day, which is what makes the second name necessary.
TEST_P(SameDayRerun, AfterStatus2KeepsTheFirstDeliveryAndStoresTheSecondBesideIt) {
    // Run 1 delivers a, b and c, deletes a and b, and cannot delete c (status 2). Run 2 of the
    // same day delivers c alone: a and b now exist only in the first delivery.
    const auto server = peers::startServer(GetParam().kind, GetParam().address);
    const std::string a = source("a.txt", "first file");
    const std::string b = source("b.txt", "second file");
    // Only c's folder can be locked, so a and b stay deletable in run 1.
    const std::string c = source("locked/c.txt", "third file");
    writeSettings(connectionTo(*server, GetParam().address) + "FilesMoveTo=1\r\n", {a, b, c});
    {
        // The lock lives only in this block, so it is off again before run 2 needs to delete c.
        testsupport::ReadOnlyFolder locked(data.file("locked"));
        if (!locked.effective()) {
            // In some environments a folder cannot be made read-only; the test is then skipped.
            GTEST_SKIP() << "a folder cannot be made read-only here";
        }
        // Status 2: the archive was delivered, but not every source could be disposed of.
        ASSERT_EQ(run({"/auto"}), 2);
    }
    const std::string first = server->home() + "/" + today() + ".zip.gpg";
    // The first delivery's bytes are kept, to prove that run 2 neither rewrites nor replaces it.
    const std::string firstBytes = readBytes(first);
    EXPECT_FALSE(fs::exists(a) || fs::exists(b));
    // With the log removed, `logFrom` sees only run 2's lines.
    fs::remove(logPath);
    // The operator takes the deleted files off the list; c can be deleted now.
    writeSettings(connectionTo(*server, GetParam().address) + "FilesMoveTo=1\r\n", {c});

    EXPECT_EQ(run({"/auto"}), 0);

    EXPECT_TRUE(readBytes(first) == firstBytes) << "the first delivery stays byte for byte";
    EXPECT_EQ(openEncrypted(first).size(), 3u);
    const std::string second = server->home() + "/" + today() + "_2.zip.gpg";
    EXPECT_TRUE(readBytes(second) == readBytes(encryptedInWorkFolder()));
    const auto entries = openEncrypted(second);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "third file");
    EXPECT_FALSE(fs::exists(c)) << "deleted once delivered";

    // After the Upload line, run 2 logs that the plain date name is taken. The lines from the
    // temporary name on then use the "_2" name, which is why `uploadLines` is taken from index 3.
    auto expected = std::vector<std::string>{"@ Upload ", cz("@ Na serveru již je soubor ") +
                                                              today() + ".zip.gpg."};
    const auto size = static_cast<std::int64_t>(fs::file_size(second));
    const auto lines = uploadLines(size, today() + "_2.zip.gpg");
    expected.insert(expected.end(), lines.begin() + 3, lines.end());
    const auto logged = logFrom("@ Upload ");
    // Only as many logged lines as expected are compared, so the disposal and final lines after
    // the upload are left out. `std::min` guards against a log that ends sooner.
    EXPECT_EQ(std::vector<std::string>(logged.begin(),
                                       logged.begin() + std::min(logged.size(), expected.size())),
              expected);
}

// These are the same two servers as for DeliveryTo, so the "_2" naming is checked against both.
INSTANTIATE_TEST_SUITE_P(RealServers, SameDayRerun,
                         testing::Values(ServerCase{peers::ServerKind::Pyftpdlib, "127.0.0.1"},
                                         ServerCase{peers::ServerKind::Vsftpd, "::1"}),
                         [](const auto& info) {
                             return std::string(info.param.kind == peers::ServerKind::Pyftpdlib
                                                    ? "pyftpdlib"
                                                    : "vsftpd");
                         });

TEST_F(Delivery, SourcesThatCannotBeDisposedOfEndTheDeliveryWithStatus2) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    struct Case {
        const char* what;
        int filesMoveTo;
        std::string moveTo;
        std::vector<std::string> names; // the sources
        // `lock` makes a folder read-only and is empty when a case locks nothing.
        std::function<std::unique_ptr<testsupport::ReadOnlyFolder>()> lock;
        std::vector<bool> left;         // which sources stay
        std::vector<std::string> lines; // from the disposal's first line to its result
    };
    // This folder is never created, so the dated folder below it cannot be made and no source
    // moves.
    const std::string missingBase = folder.file("missing") + "/";
    // Missing base: a stays. Same name twice: x/report.csv is moved and y/report.csv stays. Locked
    // folder: a.txt is deleted and locked/b.txt stays.
    const std::vector<Case> cases = {
        {"a base folder that does not exist",
         2,
         missingBase,
         {"a.txt"},
         nullptr,
         {true},
         {cz("@ Probíhá přesun souborů - 1 souborů"),
          cz("@ Cílový adresář \"") + missingBase + today() + cz("/\" se nepodařilo vytvořit. "),
          cz("@ Datové soubory nebyly přesunuty. ")}},
        {"two files with one name",
         2,
         moveBase,
         {"x/report.csv", "y/report.csv"},
         nullptr,
         {false, true},
         {cz("@ Probíhá přesun souborů - 2 souborů"),
          cz("@ Soubor ") + data.file("y/report.csv") +
              cz(" má stejný název jako soubor přesunutý před ním a zůstává na svém místě."),
          cz("@ Datové soubory nebyly přesunuty. ")}},
        {"a file in a folder that cannot be written",
         1,
         moveBase,
         {"a.txt", "locked/b.txt"},
         [&] { return std::make_unique<testsupport::ReadOnlyFolder>(data.file("locked")); },
         {false, true},
         {cz("@ Probíhá mazání souborů - 2 souborů"),
          // The folder refuses root by its immutable flag, anybody else by its mode.
          cz("@ Soubor ") + data.file("locked/b.txt") + cz(" se nepodařilo smazat (") +
              platform::systemReason(::geteuid() == 0 ? EPERM : EACCES) + ").",
          cz("@ Datové soubory se nepodařilo smazány. ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(moveBase);
        fs::create_directory(moveBase);
        fs::remove(logPath);
        std::vector<std::string> paths;
        for (const std::string& name : c.names) {
            paths.push_back(source(name, "data of " + name));
        }
        writeSettings(connectionTo(*server, "127.0.0.1") + "FilesMoveTo=" +
                          std::to_string(c.filesMoveTo) + "\r\nFilesMoveToDir=" + c.moveTo + "\r\n",
                      paths);
        // Locking comes after the sources are written, since locked/b.txt could not be created in
        // a read-only folder. `lock` keeps the folder read-only until this case ends.
        const auto lock = c.lock ? c.lock() : nullptr;
        if (lock && !lock->effective()) {
            // GTEST_SKIP ends the whole test. It can happen only in the last case, so the cases
            // before it have already run.
            GTEST_SKIP() << "a folder cannot be made read-only here";
        }

        // Each case delivers but fails to dispose of one source or more, which gives status 2.
        EXPECT_EQ(run({"/auto"}), 2);

        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(fs::exists(paths[i]), c.left[i]) << paths[i];
        }
        auto expected = std::vector<std::string>{cz("@ Data odeslána v pořádku...")};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back(finalLine());
        EXPECT_EQ(logFrom(cz("@ Data odeslána v pořádku...")), expected);
        // The delivery itself succeeded, whatever became of the sources.
        EXPECT_TRUE(fs::exists(server->home() + "/" + today() + ".zip.gpg"));
    }
}

TEST_F(Delivery, ThroughTheProxyWithAndWithoutItsOwnLogIn) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    for (const bool proxyLogIn : {false, true}) {
        SCOPED_TRACE(proxyLogIn ? "with the proxy's log-in" : "without a proxy log-in");
        const peers::Account gate{"strazce", "Brana-7"};
        // A fresh proxy is started for each case, and it asks for the `gate` account only when
        // `proxyLogIn` is true.
        peers::OpenProxy proxy("127.0.0.1", proxyLogIn ? std::optional(gate) : std::nullopt);
        const std::string serverHost = "127.0.0.1:" + std::to_string(server->port());
        std::string settings =
            "FTPServer=" + serverHost + "\r\nLogin=" + server->account().user +
            "\r\nHeslo=" + EncodePasswordForSettings(server->account().password) +
            "\r\nProxy=1\r\nProxyAdresa=127.0.0.1\r\nProxyPort=" + std::to_string(proxy.port()) +
            "\r\n";
        if (proxyLogIn) {
            settings += "ProxyLogin=" + gate.user +
                        "\r\nProxyHeslo=" + EncodePasswordForSettings(gate.password) + "\r\n";
        }
        // Removing the earlier case's archive lets this case's delivery take the plain date name
        // again; otherwise it would be stored as "_2" and the read below would open the old one.
        fs::remove(server->home() + "/" + today() + ".zip.gpg");
        writeSettings(settings, {source("a.txt", proxyLogIn ? "with" : "without")});

        EXPECT_EQ(run({"/auto"}), 0);

        const auto entries = openEncrypted(server->home() + "/" + today() + ".zip.gpg");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].data, proxyLogIn ? "with" : "without");
        const std::string log = proxy.log();
        // The client must send OPEN with the server's host and port. It must send USER for the
        // gate account only when a proxy log-in is configured.
        EXPECT_NE(log.find("client: OPEN " + serverHost + "\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("client: USER " + gate.user) != std::string::npos, proxyLogIn) << log;
        // The proxy's password must appear nowhere in the proxy's transcript.
        EXPECT_EQ(log.find(gate.password), std::string::npos) << "never in the clear";
    }
}

TEST_F(Delivery, ThroughAProxyOfTheUserAtHostStyleAsDebianShipsIt) {
    // Proxy=0: the proxy is the server the program knows, and the log-in names the real one.
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    peers::UserAtHostProxy proxy;
    const std::string serverHost = "127.0.0.1:" + std::to_string(server->port());
    // FTPServer points at the proxy's port. The log-in "user@host:port" tells the proxy which
    // server to relay to, and Proxy=0 keeps the client's own proxy handling off.
    writeSettings("FTPServer=127.0.0.1:" + std::to_string(proxy.port()) +
                      "\r\nLogin=" + server->account().user + "@" + serverHost + "\r\nHeslo=" +
                      EncodePasswordForSettings(server->account().password) + "\r\nProxy=0\r\n",
                  {source("a.txt", "through the proxy")});

    EXPECT_EQ(run({"/auto"}), 0);

    const std::string delivered = server->home() + "/" + today() + ".zip.gpg";
    EXPECT_TRUE(readBytes(delivered) == readBytes(encryptedInWorkFolder())) << "byte for byte";
    const auto entries = openEncrypted(delivered);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "through the proxy");
    const std::string log = proxy.log();
    // The proxy saw the server user in a USER line, and the server password never appeared in its
    // transcript.
    EXPECT_NE(log.find("USER " + server->account().user), std::string::npos) << log;
    EXPECT_EQ(log.find(server->account().password), std::string::npos) << "never in the clear";
}

TEST_F(Delivery, AServerThatNeverAnswersQuitHoldsTheRunForTheQuitLimitOnly) {
    peers::Quirks quirks;
    // The server never replies to QUIT, so only the client's limit for that reply ends the
    // session.
    quirks.noQuitReply = true;
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    const std::string a = source("a.txt", "a");
    writeSettings(connectionTo(*server, "127.0.0.1") + "FilesMoveTo=1\r\n", {a});
    // Wall time around the whole run measures how long the missing QUIT reply held it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run({"/auto"}), 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The run must end well before a 60 s wait.
    EXPECT_LT(seconds, 40.0) << "the reply limit of 60 s would have held it longer";
    // Status 0 and the deleted source show that a missing QUIT reply does not spoil a delivery
    // made before it.
    EXPECT_FALSE(fs::exists(a)) << "disposed of after the delivery";
    EXPECT_TRUE(fs::exists(server->home() + "/" + today() + ".zip.gpg"));
}

// ---- Servers that fail on purpose ------------------------------------------------------------

struct FaultCase {
    const char* what;
    // `script` plays the server's side of one session, command by command.
    std::function<void(ScriptedSession&)> script;
    std::size_t sourceSize; // large where the server must stop the client half-way
    // The run's lines from "Transfer souboru..." on, with "{today}" for the date; a line that
    // ends in "*" stands for any line that begins so (the bytes the client managed to send).
    std::vector<std::string> lines;
};

// Each parameter is one scripted failure, named by its `what`.
class FaultyServer : public Delivery, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultyServer, StopsTheRunAndLeavesTheSources) {
    // The scripted server runs only the given script, and `failures()` records where the client
    // departed from it.
    peers::ScriptedServer server("127.0.0.1", GetParam().script);
    const std::string a = source("a.bin", randomBytes(GetParam().sourceSize, 3));
    const std::string b = source("b.txt", "b");
    // FilesMoveTo=1 would delete both sources after a delivery, so finding them afterwards shows
    // that nothing counted as delivered.
    writeSettings("FTPServer=" + server.hostWithPort() + "\r\nLogin=jan\r\nHeslo=" +
                      EncodePasswordForSettings("heslo") + "\r\nProxy=0\r\nFilesMoveTo=1\r\n",
                  {a, b});

    // Status 1: the upload failed.
    EXPECT_EQ(run({"/auto"}), 1);

    EXPECT_TRUE(fs::exists(a) && fs::exists(b)) << "nothing delivered, nothing deleted";
    auto lines = logFrom("@ Transfer souboru...");
    std::vector<std::string> expected;
    for (std::string line : GetParam().lines) {
        for (std::size_t at; (at = line.find("{today}")) != std::string::npos;) {
            // 7 is the length of "{today}"; the loop replaces every occurrence in the line.
            line.replace(at, 7, today());
        }
        expected.push_back(cz(line));
    }
    for (std::size_t i = 0; i < std::min(lines.size(), expected.size()); ++i) {
        // A pattern ending in '*' matches a log line that begins with everything before the star;
        // the log line is then set to the pattern, so the whole-list comparison below passes.
        // Lines past the shorter list stay as they are, so a length mismatch still fails there.
        if (expected[i].ends_with('*') &&
            lines[i].starts_with(expected[i].substr(0, expected[i].size() - 1))) {
            lines[i] = expected[i];
        }
    }
    EXPECT_EQ(lines, expected);
    // gtest evaluates the streamed message only when the check fails, so `front()` is reached only
    // when there is at least one failure.
    EXPECT_TRUE(server.failures().empty()) << server.failures().front();
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, FaultyServer,
    testing::Values(
        FaultCase{"storeRefused",
                  [](ScriptedSession& s) {
                      // The server refuses STOR of the .part name. No data was stored, so the
                      // script expects no DELE before serving the rest.
                      s.upToStor();
                      s.expect("STOR ", "553 Could not create file.");
                      s.serveRest();
                  },
                  1000,
                  {"@ Transfer souboru...", "@ Upload ",
                   "@ Ukládání pod dočasným názvem {today}.zip.gpg.part, konečný název bude "
                   "{today}.zip.gpg",
                   "@ Chyba při uploadu.",
                   "@ Server odmítl uložit soubor {today}.zip.gpg.part: 553 Could not create file.",
                   "@ Soubor neodeslán."}},
        FaultCase{"dataConnectionCutHalfWay",
                  [](ScriptedSession& s) {
                      s.upToStor();
                      s.expect("STOR ", "150 Go.");
                      s.acceptData();
                      // The server reads 1 MiB of a 24 MiB source and closes the data connection,
                      // so the client is cut off while it is still sending.
                      s.readData(1 << 20);
                      s.closeData(); // unread bytes make it a reset
                      s.reply("426 Connection closed; transfer aborted.");
                      // After the 426, the client must delete the partial .part file.
                      s.expect("DELE ", "250 Deleted.");
                      s.serveRest();
                  },
                  24 << 20,
                  {"@ Transfer souboru...", "@ Upload ",
                   "@ Ukládání pod dočasným názvem {today}.zip.gpg.part, konečný název bude "
                   "{today}.zip.gpg",
                   "@ Chyba při uploadu.", "@ *",
                   "@ Soubor {today}.zip.gpg.part byl ze serveru smazán.", "@ Soubor neodeslán."}},
        FaultCase{"confirmedBeforeTheLastByte",
                  [](ScriptedSession& s) {
                      s.upToStor();
                      s.expect("STOR ", "150 Go.");
                      s.acceptData();
                      s.readData(1 << 20);
                      // A 226 after just 1 MiB claims success early. The client's size check
                      // catches the short count, deletes the .part and reports a failed transfer.
                      s.reply("226 Enough, thanks.");
                      s.expect("DELE ", "250 Deleted.");
                      s.serveRest();
                  },
                  24 << 20,
                  {"@ Transfer souboru...", "@ Upload ",
                   "@ Ukládání pod dočasným názvem {today}.zip.gpg.part, konečný název bude "
                   "{today}.zip.gpg",
                   "@ Kontrola výsledku souboru...", "@ Očekávaná velikost *",
                   "@ Soubor {today}.zip.gpg.part byl ze serveru smazán.",
                   "@ Transfer souboru se nezdařil."}},
        FaultCase{"storesAnotherSize",
                  [](ScriptedSession& s) {
                      s.upToStor();
                      s.storeWhole();
                      // The whole file was stored, but SIZE reports 5 bytes; the mismatch makes
                      // the client delete the .part.
                      s.expect("SIZE ", "213 5");
                      s.expect("DELE ", "250 Deleted.");
                      s.serveRest();
                  },
                  1000,
                  {"@ Transfer souboru...", "@ Upload ",
                   "@ Ukládání pod dočasným názvem {today}.zip.gpg.part, konečný název bude "
                   "{today}.zip.gpg",
                   "@ Kontrola výsledku souboru...", "@ Očekávaná velikost *",
                   "@ Velikost souboru na serveru 5 bytů",
                   "@ Soubor {today}.zip.gpg.part byl ze serveru smazán.",
                   "@ Transfer souboru se nezdařil."}},
        FaultCase{"renameRefused",
                  [](ScriptedSession& s) {
                      s.upToStor();
                      s.storeWhole();
                      // With SIZE unavailable the client still tries the rename. When RNTO is
                      // refused it asks SIZE again and deletes the .part.
                      s.expect("SIZE ", "550 Could not get file size.");
                      s.expect("RNFR ", "350 Ready.");
                      s.expect("RNTO ", "553 Rename not allowed.");
                      s.expect("SIZE ", "550 Could not get file size.");
                      s.expect("DELE ", "250 Deleted.");
                      s.serveRest();
                  },
                  1000,
                  {"@ Transfer souboru...", "@ Upload ",
                   "@ Ukládání pod dočasným názvem {today}.zip.gpg.part, konečný název bude "
                   "{today}.zip.gpg",
                   "@ Kontrola výsledku souboru...", "@ Očekávaná velikost *",
                   "@ Velikost souboru na serveru nelze zjistit.",
                   "@ Server odmítl přejmenovat soubor {today}.zip.gpg.part na {today}.zip.gpg: "
                   "553 Rename not allowed.",
                   "@ Pokud server přejmenování souborů nedovoluje, vypněte v konfiguraci dočasný "
                   "název (nastavení DocasnyNazev=0).",
                   "@ Soubor {today}.zip.gpg.part byl ze serveru smazán.",
                   "@ Transfer souboru se nezdařil."}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Delivery, AWrongPasswordStopsTheRunWithTheServersAnswer) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const std::string a = source("a.txt", "a");
    // The account is right but the password is not, so the server refuses the log-in.
    writeSettings("FTPServer=127.0.0.1:" + std::to_string(server->port()) +
                      "\r\nLogin=" + server->account().user +
                      "\r\nHeslo=" + EncodePasswordForSettings("not-the-password") +
                      "\r\nProxy=0\r\nFilesMoveTo=1\r\n",
                  {a});
    EXPECT_EQ(run({"/auto"}), 1);
    EXPECT_TRUE(fs::exists(a));
    const auto lines = logFrom(cz("@ Připojování k FTP serveru..."));
    // The log ends right after connecting, with the single line that carries the server's 530
    // answer.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with(
        cz("@ Chyba při připojování k FTP serveru: Server odmítl přihlášení: 530 ")))
        << lines[1];
    // The wrong password is not written into the log.
    EXPECT_EQ(lines[1].find("not-the-password"), std::string::npos);
}

} // namespace
