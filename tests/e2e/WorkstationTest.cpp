// The workstation keeps its promise that no data file is lost, tried as an unlucky user would with
// the real program, the real gpg and real FTP servers: runs that overlap, settings that a read
// would cut, a list longer than the program holds, a file that cannot go into the archive, a
// temporary folder that cannot be used, and a run that crosses midnight.

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/ProgramFixture.h"
#include "support/CutPath.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"

using platform::cz;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

namespace {

class Workstation : public e2etest::EncryptingProgram {
protected:
    testsupport::TempFolder data;

    std::string source(const std::string& name, const std::string& bytes) {
        writeBytes(data.file(name), bytes);
        return data.file(name);
    }

    // The log's lines from the first that begins with `prefix` on.
    std::vector<std::string> logFrom(const std::string& prefix) const {
        const auto lines = logLines();
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with(prefix);
        });
        return {found, lines.end()};
    }

    // Waits (at most a minute) until `done` holds.
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

// Two program folders of one account share the temporary folder; the second starts while the
// first pauses after gpg. Each server gets exactly its own folder's files, and no source goes
// that is not in its own delivered archive.
TEST_F(Workstation, TwoProgramFoldersSharingTheTemporaryFolderNeverShareAnArchive) {
    const auto serverA = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const auto serverB = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    testsupport::TempFolder folderB;
    const std::string programB = folderB.file("Projekt");
    fs::copy_file(program, programB);
    fs::create_symlink(SENDER_GPG, folderB.file("gpg.exe"));

    const std::string big = source("a-big.bin", std::string(30 << 20, 'a')); // a longer run
    const std::string a = source("a.txt", "from A");
    const std::string b = source("b.txt", "from B");
    writeSettings(connectionTo(*serverA, "127.0.0.1") + "FilesMoveTo=1\r\n", {big, a});
    writeBytes(folderB.file("Settings.ini"),
               "[General]\r\n" + connectionTo(*serverB, "127.0.0.1") +
                   "FilesMoveTo=1\r\nPocetSouboru=1\r\n[Files]\r\nFile0=" + b + "\r\n");

    int statusA = -1;
    std::thread runA([&] { statusA = run({"/auto"}); });
    // A's encrypted archive is there: A is in its pause after gpg.
    const bool paused = waitFor([&] {
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            if (fs::exists(entry.path() / (today() + ".zip.gpg"))) {
                return true;
            }
        }
        return false;
    });
    const int statusB = runProgram(programB, {"/auto"});
    runA.join();
    ASSERT_TRUE(paused);

    EXPECT_EQ(statusA, 0);
    EXPECT_EQ(statusB, 0);
    const auto entriesA = openEncrypted(serverA->home() + "/" + today() + ".zip.gpg");
    ASSERT_EQ(entriesA.size(), 2u);
    EXPECT_EQ(entriesA[0].name, "a-big.bin");
    EXPECT_EQ(entriesA[1].data, "from A");
    const auto entriesB = openEncrypted(serverB->home() + "/" + today() + ".zip.gpg");
    ASSERT_EQ(entriesB.size(), 1u);
    EXPECT_EQ(entriesB[0].data, "from B");
    EXPECT_FALSE(fs::exists(big) || fs::exists(a) || fs::exists(b)) << "each deleted its own";
}

// One program folder started twice: one run delivers, the other stops at once with the message.
TEST_F(Workstation, OneProgramFolderStartedTwiceDeliversOnce) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const std::string a = source("a.txt", "once");
    writeSettings(connectionTo(*server, "127.0.0.1") + "FilesMoveTo=1\r\n", {a});
    int first = -1;
    std::thread runFirst([&] { first = run({"/auto"}); });
    // The first run holds the lock once it has logged its settings check.
    ASSERT_TRUE(waitFor([&] {
        return fs::exists(logPath) &&
               readBytes(logPath).find(cz("Kontrola nastavení")) != std::string::npos;
    }));
    const int second = run({"/auto"});
    runFirst.join();

    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        cz("@ Odesílání dat již probíhá v jiné instanci programu.")),
              lines.end());
    EXPECT_EQ(openEncrypted(server->home() + "/" + today() + ".zip.gpg").at(0).data, "once");
    EXPECT_FALSE(fs::exists(a));
}

// A listed path of 2050 bytes reads back as its first 2047, which name another file: the run
// stops naming the key, that file is never touched, and Settings.ini stays as it was.
TEST_F(Workstation, AListedPathThatAReadWouldCutNeverLeadsToItsNeighbour) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const auto [listed, neighbour] = testsupport::pathCutByTheStore(data.path(), 2050);
    writeBytes(listed, "the listed file");
    writeBytes(neighbour, "a file nobody listed");
    writeSettings(connectionTo(*server, "127.0.0.1") + "FilesMoveTo=1\r\n", {listed});
    const std::string settings = readBytes(folder.file("Settings.ini"));

    EXPECT_EQ(run({"/auto"}), 1);
    EXPECT_EQ(readBytes(neighbour), "a file nobody listed");
    EXPECT_EQ(readBytes(listed), "the listed file");
    EXPECT_EQ(readBytes(folder.file("Settings.ini")), settings);
    EXPECT_TRUE(fs::is_empty(server->home()));
    EXPECT_EQ(logFrom(cz("@ Hodnota")),
              (std::vector<std::string>{cz("@ Hodnota klíče File0 v souboru Settings.ini je delší, "
                                           "než program dokáže přečíst (nejvýše 2046 znaků). "),
                                        "", cz("Opravte prosím soubor Settings.ini.")}));
}

// A stored list of 65,536 files would be read as 65,535 and stored again without the last: the
// run stops with a message, and the list in Settings.ini stays.
TEST_F(Workstation, AListLongerThanTheProgramHoldsIsRefusedAndKept) {
    std::vector<std::string> listed;
    for (int i = 0; i < 65536; ++i) {
        listed.push_back("/data/file" + std::to_string(i));
    }
    writeSettings("FTPServer=127.0.0.1\r\nLogin=jan\r\nHeslo=aGVzbG8=\r\nProxy=0\r\n", listed);
    const std::string settings = readBytes(folder.file("Settings.ini"));
    EXPECT_EQ(run({"/auto"}), 1);
    EXPECT_EQ(readBytes(folder.file("Settings.ini")), settings);
    auto expected = runStart();
    expected.pop_back(); // the run stops at its settings check
    expected.push_back(cz("@ Seznam v souboru Settings.ini má 65536 souborů (klíč PocetSouboru), "
                          "program jich dokáže načíst nejvýše 65535. "));
    expected.push_back("");
    expected.push_back(cz("Opravte prosím soubor Settings.ini."));
    EXPECT_EQ(logLines(), expected);
}

// A sparse file over 4 GiB cannot go into a ZIP archive: the small file beside it is delivered,
// the big one is named, and the run ends with status 2 (the sources are left where they are, so
// that the status comes from the file left out alone).
TEST_F(Workstation, AFileThatCannotBePackedIsNamedAndTheRestIsDelivered) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const std::string big = source("big.img", "");
    fs::resize_file(big, (4ull << 30) + 1);
    const std::string small = source("small.txt", "small");
    writeSettings(connectionTo(*server, "127.0.0.1") + "FilesMoveTo=0\r\n", {big, small});

    EXPECT_EQ(run({"/auto"}), 2);
    const auto entries = openEncrypted(server->home() + "/" + today() + ".zip.gpg");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "small");
    EXPECT_EQ(readBytes(small), "small");
    EXPECT_EQ(fs::file_size(big), (4ull << 30) + 1);
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        cz("@ Soubor ") + big +
                            cz(" se nepodařilo celý zazipovat: archiv ZIP by přesáhl 4 GiB nebo "
                               "65535 souborů.")),
              lines.end());
    EXPECT_EQ(logFrom(cz("@ Data byla odeslána")),
              (std::vector<std::string>{cz("@ Data byla odeslána na FTP server, ale tyto soubory "
                                           "se nepodařilo zazipovat a nebyly odeslány:"),
                                        big, "", cz("Program bude ukončen. ")}));
}

// A temporary folder that cannot be used stops the run with a message naming it; nothing falls
// back on another folder, and nothing is sent or deleted.
TEST_F(Workstation, AnUnusableTemporaryFolderStopsTheRunNamingIt) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const std::string a = source("a.txt", "a");
    writeSettings(connectionTo(*server, "127.0.0.1") + "FilesMoveTo=1\r\n", {a});
    // The work folder as a first run leaves it.
    ASSERT_EQ(run({"/auto"}), 0);
    const std::string workFolder = fs::path(workFile("")).parent_path().string();
    writeBytes(a, "a");
    std::optional<testsupport::ReadOnlyFolder> readOnly;
    struct Case {
        const char* what;
        std::function<std::string()> arrange; // the message's start; "" when not possible here
    };
    const std::vector<Case> cases = {
        {"missing",
         [&] {
             tmpdir = temp.file("missing");
             return cz("@ Dočasný adresář \"") + tmpdir + cz("/\" neexistuje.");
         }},
        {"read-only",
         [&]() -> std::string {
             fs::remove_all(workFolder);
             readOnly.emplace(temp.path());
             return readOnly->effective()
                        ? cz("@ Do dočasného adresáře \"") + temp.path() + cz("/\" nelze zapisovat")
                        : "";
         }},
        {"a folder of another account at the work folder's name",
         [&]() -> std::string {
             fs::create_directory(workFolder);
             ::chmod(workFolder.c_str(), 0700);
             if (::geteuid() != 0 || ::chown(workFolder.c_str(), 65534, 65534) != 0) {
                 return ""; // only root can give a folder to another account
             }
             return cz("@ Pracovní adresář \"") + workFolder + cz("/\" nelze použít");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(logPath);
        const std::string message = c.arrange();
        if (!message.empty()) {
            EXPECT_EQ(run({"/auto"}), 1);
            const auto lines = logLines();
            ASSERT_GE(lines.size(), 4u);
            EXPECT_TRUE(lines[3].starts_with(message)) << lines[3];
            EXPECT_EQ(readBytes(a), "a");
            EXPECT_EQ(fs::exists(workFolder + "/_ftp_file.zip"), false);
        }
        readOnly.reset();
        tmpdir = temp.path();
    }
}

// A run that starts just before midnight names the archive, the file on the server and the
// folder of moved files after the day it began, although it ends on the next.
TEST_F(Workstation, ARunAcrossMidnightStaysOnTheDayItBegan) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const std::string moveBase = folder.file("archiv") + "/";
    fs::create_directory(moveBase);
    // Started a little before midnight, so that packing begins before it and the pause after
    // gpg ends after it; a slow start is tried again a little earlier.
    for (const int secondsBefore : {2, 4, 8}) {
        SCOPED_TRACE(secondsBefore);
        for (const auto& entry : fs::directory_iterator(server->home())) {
            fs::remove(entry.path());
        }
        fs::remove(logPath);
        const std::string a = source("a.txt", "late");
        writeSettings(connectionTo(*server, "127.0.0.1") +
                          "FilesMoveTo=2\r\nFilesMoveToDir=" + moveBase + "\r\n",
                      {a});
        wrapper = {"faketime", "-f", "@2026-12-31 23:59:" + std::to_string(60 - secondsBefore)};
        ASSERT_EQ(run({"/auto"}), 0);
        const auto packing = logFrom(cz("@ Zipování souborů..."));
        ASSERT_FALSE(packing.empty());
        const auto lines = logLines();
        const std::string raw = readBytes(logPath);
        if (raw.find("31.12.2026 23:59:") == std::string::npos ||
            raw.find(cz("1.1.2027 0:0:")) == std::string::npos) {
            continue; // the run did not span midnight: try again
        }
        EXPECT_LT(raw.find(cz("Zipování souborů...")), raw.find("1.1.2027")) << raw;
        EXPECT_TRUE(fs::exists(server->home() + "/20261231.zip.gpg"));
        EXPECT_EQ(readBytes(moveBase + "20261231/a.txt"), "late");
        EXPECT_FALSE(fs::exists(moveBase + "20270101"));
        EXPECT_EQ(raw.find("20270101"), std::string::npos);
        return;
    }
    FAIL() << "no run spanned midnight";
}

// A scheduler's run whose settings cannot be read says why on the standard error; a program in
// a folder that Windows-1250 cannot name does not start.
TEST_F(Workstation, AStartThatCannotReadItsSettingsSaysWhyOnTheStandardError) {
    standardErrorPath = temp.file("stderr.txt");
    EXPECT_EQ(run({"/auto"}), 1); // no Settings.ini
    const std::string said =
        fs::path(program).filename().string() + ": cannot read " + folder.file("Settings.ini");
    EXPECT_NE(readBytes(standardErrorPath).find(said), std::string::npos)
        << readBytes(standardErrorPath);

    const std::string odd = folder.file("\xE4\xB8\xAD");
    fs::create_directory(odd);
    fs::copy_file(program, odd + "/Projekt");
    writeBytes(odd + "/Settings.ini", "[General]\r\nUseLog=1\r\nCestaLog=" + logPath + "\r\n");
    fs::remove(logPath);
    // Started through a link with a plain name: the program finds its real folder all the same.
    fs::create_symlink(odd + "/Projekt", folder.file("odd-link"));
    EXPECT_EQ(runProgram(folder.file("odd-link"), {"/auto"}), 1);
    EXPECT_NE(readBytes(standardErrorPath).find("cannot be written in Windows-1250"),
              std::string::npos)
        << readBytes(standardErrorPath);
    EXPECT_FALSE(fs::exists(logPath));
}

} // namespace
