// Whole send runs in the main window, with the real gpg and the demo key, against pyftpdlib or a
// server that fails on purpose: every message box and its place among the log lines, the caption
// at every pump, the end of the program and its exit status.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include <QPushButton>
#include <QTimer>

#include "base64/PasswordText.h"
#include "gui/main/SendRunFixture.h"
#include "peers/FtpPeers.h"
#include "peers/ScriptedServer.h"
#include "platform/Clock.h"
#include "platform/SystemError.h"
#include "support/ArchiveReaders.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"

using peers::ScriptedSession;
using platform::application;
using platform::cz;
using testsupport::readBytes;

namespace fs = std::filesystem;

namespace {

// The caption the window shows outside a run; each run test compares the window's caption with it
// once the run has returned.
const char* const kCaption = "Projekt DALOMA - Odesílání dat - verze 1.3";
// The success text is both the last log line and the final message box; in the log it is followed
// by two tabs, which is why the expected lines append "\t\t" to it.
const char* const kDone = "Odeslání dat na FTP server proběhlo v pořádku. Program bude ukončen. ";

// Runs the whole send through the main window and checks the log against lines rebuilt with
// stamped, plus the message boxes, the caption and the exit status.
class CompleteRun : public guitest::SendRunFixture {
protected:
    // Real gpg is used so that the file on the server can be compared byte for byte with the
    // encrypted archive left in the work folder.
    void SetUp() override {
        if (!builtForDemoKey()) {
            GTEST_SKIP() << "the program is built for another recipient than the demo key";
        }
        useRealGpg();
    }

    // The encrypted archive the run leaves in the work folder; its size is read into the expected
    // log lines, so it exists only after a run.
    const std::string encrypted = work("20241209.zip.gpg");

    // Settings for a run to `host` (with its port) as `user`, logging to logPath, with
    // `moreLines` (CR LF included) added.
    void settingsFor(const std::string& host, const std::string& user, const std::string& password,
                     const std::string& moreLines = "") {
        // Lines are joined with CR LF, the password is stored encoded, Proxy=0 connects directly
        // and UseLog=1 writes every step to logPath, which the tests read back.
        writeSettings("FTPServer=" + host + "\r\nLogin=" + user +
                      "\r\nHeslo=" + EncodePasswordForSettings(password) +
                      "\r\nProxy=0\r\nUseLog=1\r\nCestaLog=" + logPath + "\r\n" + moreLines);
    }
    // Takes the host, port, user and password from a running server, so a test needs only the
    // extra keys.
    void settingsFor(const peers::FtpServer& server, const std::string& moreLines = "") {
        settingsFor("127.0.0.1:" + std::to_string(server.port()), server.account().user,
                    server.account().password, moreLines);
    }

    // The log lines of a run from the packing to the end of a verified upload; `earlier` is the
    // number of deliveries of the day already on the server.
    std::string deliveredLines(int files, int earlier = 0) const {
        // Both sizes are read from files the run produced, so this must be called after the run
        // and never before it.
        const std::string count = "Zazipováno celkem " + std::to_string(files);
        const std::string size = std::to_string(fs::file_size(encrypted));
        return stamped("Zipování souborů...") + stamped(count) +
               stamped(count + "; celková velikost " +
                       std::to_string(fs::file_size(work("20241209.zip"))) + " bytů") +
               stamped("Šifrování souboru...") +
               stamped("Šifrovaný soubor " + encrypted + " o velikosti " + size + " bytů") +
               stamped("Připojování k FTP serveru...") + stamped("Transfer souboru...") +
               stamped("Upload ") + takenLines(earlier) +
               stamped("Ukládání pod dočasným názvem " + finalName(earlier) +
                       ".part, konečný název bude " + finalName(earlier)) +
               stamped("Kontrola výsledku souboru...") +
               stamped("Očekávaná velikost " + size + " bytů; odesláno celkově " + size + " bytů") +
               stamped("Velikost souboru na serveru " + size + " bytů") +
               stamped("Soubor přejmenován na konečný název " + finalName(earlier)) +
               stamped("Data odeslána v pořádku...");
    }
    // The name of the delivery after `earlier` ones of the same day.
    static std::string finalName(int earlier) {
        // With 0 earlier deliveries the bare day name is used; 1 gives the name with "_2" and 2
        // gives "_3", so the number is always one more than `earlier`.
        return earlier == 0 ? "20241209.zip.gpg"
                            : "20241209_" + std::to_string(earlier + 1) + ".zip.gpg";
    }
    // One line per name already taken, in order from the bare name upward, matching the client
    // stepping past each one before it stores.
    static std::string takenLines(int earlier) {
        std::string lines;
        for (int i = 0; i < earlier; ++i) {
            lines += stamped("Na serveru již je soubor " + finalName(i) + ".");
        }
        return lines;
    }
    // The opening lines of every run, up to and including the list check, shared by the tests that
    // expect a delivery.
    static std::string upToListCheck() {
        return runStart() + stamped("Kontrola nastavení") + stamped("Kontrola GNU PG") +
               stamped("Kontrola seznamu souborů");
    }

    // The log as it was while each box was open.
    std::vector<std::string> logAtBoxes;
    // The callback runs while a box is open, so it records the log as it stood at that moment;
    // comparing it with the log minus its last line proves the box came before that line.
    void watchBoxes() {
        modal.whileOpen = [this](const guitest::ModalCall&) { logAtBoxes.push_back(logBytes()); };
    }
};

TEST_F(CompleteRun, DeliversAndEndsTheProgramInBothKindsOfRun) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    // Both passes use one server, so the unattended pass finds the interactive pass's file already
    // there and must deliver under the next name.
    for (bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "interactive");
        settingsFor(*server);
        // Each pass starts with no log, a cleared terminate flag and no recorded boxes, so nothing
        // from the first pass leaks into the second's checks.
        fs::remove(logPath);
        application().ClearTerminateForTesting();
        logAtBoxes.clear();
        watchBoxes();
        form = makeForm(unattended ? std::vector<Text>{"/auto"} : std::vector<Text>{});
        list({dataFile("a.txt", "abc"), dataFile("b.txt", "def")});
        // The fake dialog keeps every message across passes, so only the boxes shown after this
        // count belong to this pass.
        const auto shownBefore = modal.messages().size();
        if (unattended) {
            form->RunAutoMode();
        } else {
            form->ButtonStartClick();
        }
        // Example: in the unattended pass earlier is 1, so deliveredLines adds one "already on the
        // server" line and stores under the "_2" name.
        const int earlier = unattended ? 1 : 0; // the interactive run delivered first
        const std::string beforeTheEnd = upToListCheck() + deliveredLines(2, earlier);
        EXPECT_EQ(logBytes(), beforeTheEnd + stamped(std::string(kDone) + "\t\t"));
        EXPECT_EQ(modal.messages().size() - shownBefore, unattended ? 0u : 1u);
        // In the interactive pass its single box saw the log without the success line, so the box
        // is shown before that line is written.
        EXPECT_EQ(logAtBoxes,
                  unattended ? std::vector<std::string>{} : std::vector<std::string>{beforeTheEnd})
            << "the box comes before the line";
        EXPECT_TRUE(application().Terminated());
        EXPECT_EQ(form->ExitStatus, 0);
        EXPECT_FALSE(form->NMFTP.Connected()) << "disconnected after the verification";
        EXPECT_EQ(readBytes(server->home() + "/" + finalName(earlier)), readBytes(encrypted));
        EXPECT_EQ(caption(), cz(kCaption));
        EXPECT_TRUE(form->ButtonStart->isEnabled());
    }
    // Across both passes exactly one box appeared: the unattended run shows none and the
    // interactive run shows only the success message.
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz(kDone)});
}

TEST_F(CompleteRun, TheCaptionShowsEachStepAtItsPumps) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    settingsFor(*server, "FilesMoveTo=1\r\n");
    list({dataFile("a.txt", "a"), dataFile("b.txt", "b"), dataFile("c.txt", "c")});
    // captionsAtPumps records the caption each time the event loop is pumped during the click, so
    // a caption held over several pumps appears several times.
    std::vector<Text> seen = captionsAtPumps([&] { form->ButtonStartClick(); });
    // The FTP client pumps while it waits, as often as its waits take: count each step once.
    // Whether a pump falls into the upload's progress depends on timing; its own test shows it.
    std::vector<Text> steps;
    std::map<Text, int> pumps;
    for (const Text& caption : seen) {
        // Progress captions depend on timing, so they are dropped before the steps are compared.
        if (caption.starts_with(cz("Transfer souboru... - odesláno "))) {
            continue;
        }
        // Runs of the same caption collapse into one step, while pumps still counts every pump
        // spent on each caption.
        if (steps.empty() || steps.back() != caption) {
            steps.push_back(caption);
        }
        ++pumps[caption];
    }
    const Text packing = cz("Zipování souborů...");
    const Text deleting = cz("Data odeslána v pořádku... - probíhá mazání souborů");
    EXPECT_EQ(steps, (std::vector<Text>{
                         cz("Kontrola nastavení programu"),
                         cz("Kontrola seznamu souborů"),
                         packing,
                         packing + cz(" - soubor 1 / celkově 3 soubory(ů)"),
                         packing + cz(" - soubor 2 / celkově 3 soubory(ů)"),
                         packing + cz(" - soubor 3 / celkově 3 soubory(ů)"),
                         cz("Šifrování souboru..."),
                         cz("Připojování k FTP serveru..."),
                         cz("Transfer souboru..."),
                         cz("Kontrola výsledku souboru..."),
                         deleting,
                     }));
    EXPECT_EQ(pumps[cz("Šifrování souboru...")], 6) << "one, then five in the pause";
    EXPECT_GT(pumps[cz("Připojování k FTP serveru...")], 1) << "the client pumps as it waits";
    EXPECT_EQ(pumps[deleting], 3) << "one before each file";
}

// A read-only folder makes deleting one moved file fail after a verified upload, which must show
// its own box before the success box.
TEST_F(CompleteRun, AFailedDeleteShowsItsBoxBeforeTheSuccessBox) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    settingsFor(*server, "FilesMoveTo=1\r\n");
    fs::create_directory(programFolder.file("locked"));
    const std::string locked = dataFile("locked/b.txt", "b");
    list({dataFile("a.txt", "a"), locked});
    testsupport::ReadOnlyFolder readOnly(programFolder.file("locked"));
    // Where the folder cannot be made read-only, the delete would succeed and the test has nothing
    // to check.
    if (!readOnly.effective()) {
        GTEST_SKIP() << "a folder cannot be made read-only here";
    }
    watchBoxes();
    form->ButtonStartClick();

    const std::string failed = "Datové soubory se nepodařilo smazány. ";
    // The expected failure line carries the system's reason text for the refusal that the
    // read-only folder produced.
    const std::string beforeTheBoxes =
        upToListCheck() + deliveredLines(2) + stamped("Probíhá mazání souborů - 2 souborů") +
        stampedText(cz("Soubor " + locked + " se nepodařilo smazat (") +
                    platform::systemReason(readOnly.refusal()) + ").");
    EXPECT_EQ(modal.messages(), (std::vector<Text>{cz(failed), cz(kDone)}));
    // The first box saw the log without the failed-delete summary and the second saw it with it,
    // so each box comes before its own line.
    EXPECT_EQ(logAtBoxes,
              (std::vector<std::string>{beforeTheBoxes, beforeTheBoxes + stamped(failed)}));
    EXPECT_EQ(logBytes(), beforeTheBoxes + stamped(failed) + stamped(std::string(kDone) + "\t\t"));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(application().Terminated()) << "the data were delivered";
    // The run still ends the program because the data arrived, but the failed delete gives status
    // 2 instead of 0.
    EXPECT_EQ(form->ExitStatus, 2);
}

// A file that the check found but that could not go into the archive is named with its reason;
// the others are delivered and disposed of, the file stays, and the end says what was not sent:
// never the success message, and status 2.
TEST_F(CompleteRun, AFileLeftOutOfTheArchiveIsNamedAtTheEndWithStatus2) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const std::string big = dataFile("big.dat", "");
    // 4 GiB plus one byte, 4,294,967,297 bytes, is one byte over the archive limit, so packing
    // must leave the file out.
    fs::resize_file(big, (4ull << 30) + 1); // sparse: over the archive's 4 GiB, no disk space
    const std::string notSent = "Data byla odeslána na FTP server, ale tyto soubory se nepodařilo "
                                "zazipovat a nebyly odeslány:\n" +
                                big + "\n\nProgram bude ukončen. ";
    for (bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "interactive");
        // FilesMoveTo=1 removes the sent files, so each pass creates a.txt and c.txt again, while
        // the big file stays because it was never sent.
        settingsFor(*server, "FilesMoveTo=1\r\n");
        fs::remove(logPath);
        application().ClearTerminateForTesting();
        form = makeForm(unattended ? std::vector<Text>{"/auto"} : std::vector<Text>{});
        const std::string a = dataFile("a.txt", "abc");
        const std::string c = dataFile("c.txt", "def");
        list({a, big, c});
        const auto shownBefore = modal.messages().size();
        if (unattended) {
            form->RunAutoMode();
        } else {
            form->ButtonStartClick();
        }
        const std::string log = logBytes();
        EXPECT_NE(log.find(stamped("Soubor " + big +
                                   " se nepodařilo celý zazipovat: archiv ZIP by přesáhl 4 GiB "
                                   "nebo 65535 souborů.") +
                           stamped("Zazipováno celkem 2")),
                  std::string::npos)
            << log;
        EXPECT_TRUE(log.ends_with(
            stamped("Probíhá mazání souborů - 3 souborů") +
            stamped("Soubor " + big + " nebyl celý odeslán a zůstává na svém místě.") +
            stamped("Datové soubory se nepodařilo smazány. ") + stamped(notSent)))
            << log;
        EXPECT_EQ(log.find(cz(kDone)), std::string::npos) << "never the success message";
        const auto messages = modal.messages();
        // Only the boxes shown in this pass are compared; an unattended run shows none, and an
        // interactive run shows the delete failure followed by the list of unsent files.
        const std::vector<Text> shown(messages.begin() + shownBefore, messages.end());
        const std::vector<Text> boxes = {cz("Datové soubory se nepodařilo smazány. "), cz(notSent)};
        EXPECT_EQ(shown, unattended ? std::vector<Text>{} : boxes);
        EXPECT_EQ(form->ExitStatus, 2);
        EXPECT_TRUE(application().Terminated()) << "the others were delivered";
        EXPECT_FALSE(fs::exists(a) || fs::exists(c));
        EXPECT_EQ(fs::file_size(big), (4ull << 30) + 1);
        const std::string plain = work("delivered.zip");
        // Decrypting with the demo keyring and counting the archive's entries with Python shows
        // that only the two small files went in.
        ASSERT_TRUE(keyring().decrypt(server->home() + "/20241209.zip.gpg", plain));
        EXPECT_EQ(ziptest::readWithPython(plain).size(), 2u);
    }
}

// An archive without a single whole file is never encrypted or sent.
TEST_F(CompleteRun, NothingIsSentWhenNoFileWentInWhole) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    settingsFor(*server, "FilesMoveTo=1\r\n");
    const std::string big = dataFile("big.dat", "");
    fs::resize_file(big, (4ull << 30) + 1);
    form = makeForm({"/auto"});
    list({big});
    form->RunAutoMode();
    // The archive is still written under its temporary name, and its size is logged before the run
    // stops with status 1 and nothing encrypted or uploaded.
    EXPECT_TRUE(logBytes().ends_with(
        stamped("Zazipováno celkem 0") +
        stamped("Zazipováno celkem 0; celková velikost " +
                std::to_string(fs::file_size(work("_ftp_file.zip"))) + " bytů") +
        stamped("Zipování se nezdařilo. Žádný soubor ze seznamu se nepodařilo celý zazipovat, "
                "není co odeslat.")))
        << logBytes();
    EXPECT_EQ(form->ExitStatus, 1);
    EXPECT_FALSE(fs::exists(work("20241209.zip.gpg")));
    EXPECT_TRUE(fs::is_empty(server->home()));
}

// The day on which packing starts names the archive, the file on the server and the folder of
// moved files, however late the run ends.
TEST_F(CompleteRun, ARunThatCrossesMidnightStaysOnItsDay) {
    const auto server = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
    const std::string moveBase = programFolder.file("archiv") + "/";
    fs::create_directory(moveBase);
    settingsFor(*server, "FilesMoveTo=2\r\nFilesMoveToDir=" + moveBase + "\r\n");
    bool pastMidnight = false;
    // The clock answers with the last second of a year until the flag is set, then with the first
    // second of the next year, so the crossing happens at a chosen pump.
    platform::setClockForTesting([&] {
        return pastMidnight ? platform::LocalDateTime{2027, 1, 1, 0, 0, 1}
                            : platform::LocalDateTime{2026, 12, 31, 23, 59, 59};
    });
    // Midnight strikes while the first file is packed: at the pump before it.
    std::function<void()> watch = [&] {
        if (caption().find(cz(" - soubor 1 ")) != Text::npos) {
            pastMidnight = true;
        } else {
            QTimer::singleShot(0, form.get(), watch);
        }
    };
    list({dataFile("a.txt", "abc")});
    // The first check is queued before the click, because the click runs the whole send and pumps
    // events while it works.
    QTimer::singleShot(0, form.get(), watch);
    form->ButtonStartClick();
    ASSERT_TRUE(pastMidnight);
    // RunDate keeps the day the packing started on, and the archive, the server file and the move
    // folder all carry that day.
    EXPECT_EQ(form->Run.RunDate, "20261231");
    EXPECT_TRUE(fs::exists(server->home() + "/20261231.zip.gpg"));
    EXPECT_TRUE(fs::exists(work("20261231.zip.gpg")));
    EXPECT_EQ(testsupport::readBytes(moveBase + "20261231/a.txt"), "abc");
    EXPECT_FALSE(fs::exists(moveBase + "20270101"));
    const std::string log = logBytes();
    // A log stamp from the later clock proves the run really continued past midnight, so the
    // checks above are not passing trivially.
    EXPECT_NE(log.find("1.1.2027 0:0:1 "), std::string::npos) << "the run did cross midnight";
    EXPECT_EQ(log.find("20270101"), std::string::npos) << log;
}

TEST_F(CompleteRun, UploadAndVerificationFailuresShowTheBoxBeforeTheLine) {
    // Each case pairs a server script with the last log line the failure must produce.
    struct Case {
        const char* what;
        std::function<void(ScriptedSession&)> script;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a refused store",
         [](ScriptedSession& s) {
             s.upToStor();
             // The script refuses the upload with a 553 reply, and then serves the rest of the
             // session as usual.
             s.expect("STOR ", "553 Could not create file.");
             s.serveRest();
         },
         "Soubor neodeslán."},
        {"another size on the server",
         [](ScriptedSession& s) {
             s.upToStor();
             s.storeWhole();
             // After the whole file is stored, SIZE answers with 1 byte, so the verification finds
             // a size that differs from the one sent.
             s.expect("SIZE 20241209.zip.gpg", "213 1");
             s.serveRest();
         },
         "Transfer souboru se nezdařil."},
    };
    for (const Case& c : cases) {
        for (bool unattended : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (unattended ? ", unattended" : ", interactive"));
            // Each pass gets a fresh scripted server, so its script runs against exactly one
            // session.
            peers::ScriptedServer server("127.0.0.1", c.script);
            settingsFor(server.hostWithPort(), "jan", "heslo", "FilesMoveTo=1\r\n");
            fs::remove(logPath);
            application().ClearTerminateForTesting();
            logAtBoxes.clear();
            watchBoxes();
            form = makeForm();
            // Setting AutoMode directly gives an unattended run that still starts from the button
            // click, as the interactive one does.
            form->AutoMode = unattended;
            const std::string a = dataFile("a.txt", "a");
            list({a});
            const auto shownBefore = modal.messages().size();
            form->ButtonStartClick();

            const std::string log = logBytes();
            ASSERT_TRUE(log.ends_with(stamped(c.message))) << log;
            // Everything before the failure line is what the box must have seen while it was open.
            const std::string beforeTheLine = log.substr(0, log.size() - stamped(c.message).size());
            EXPECT_EQ(modal.messages().size() - shownBefore, unattended ? 0u : 1u);
            EXPECT_EQ(logAtBoxes, unattended ? std::vector<std::string>{}
                                             : std::vector<std::string>{beforeTheLine});
            EXPECT_EQ(readBytes(a), "a") << "the source stays";
            // An unattended failure ends the program with status 1; an interactive one leaves the
            // window open with status 0 and the Start button enabled.
            EXPECT_EQ(application().Terminated(), unattended);
            EXPECT_EQ(form->ExitStatus, unattended ? 1 : 0);
            EXPECT_EQ(caption(), cz(kCaption));
            EXPECT_TRUE(form->ButtonStart->isEnabled());
            // The streamed message is evaluated only when the expectation fails, so front() is
            // read only when there is at least one failure.
            EXPECT_TRUE(server.failures().empty()) << server.failures().front();
        }
    }
}

TEST_F(CompleteRun, ASilentServerEndsAnUnattendedRunAtTheClientsLimit) {
    // The script never replies and only waits for the client to close the connection.
    peers::ScriptedServer server("127.0.0.1", [](ScriptedSession& s) { s.waitForClose(); });
    settingsFor(server.hostWithPort(), "jan", "heslo");
    form = makeForm({"/auto"});
    // A 1-second reply limit keeps the test short, and the log must name that limit in the error
    // it reports.
    form->NMFTP.TimeLimits.reply = std::chrono::seconds(1);
    list({dataFile("a.txt", "a")});
    form->RunAutoMode();
    EXPECT_TRUE(logBytes().ends_with(stamped("Připojování k FTP serveru...") +
                                     stamped("Chyba při připojování k FTP serveru: Server "
                                             "neodpověděl do 1 s.")))
        << logBytes();
    EXPECT_TRUE(application().Terminated());
    EXPECT_EQ(form->ExitStatus, 1);
}

} // namespace
