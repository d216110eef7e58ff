// The send run up to storing the checked list: its log, its boxes, its caption and the Start
// button, in both kinds of run.

#include <filesystem>
#include <functional>
#include <optional>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Unitpom.h"
#include "gui/main/SendRunFixture.h"
#include "platform/IniFile.h"
#include "platform/qt/QtText.h"
#include "support/CutPath.h"
#include "support/DemoKeyring.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"
#include "support/RefusedSettingsWrite.h"

using platform::application;
using platform::cz;
using testsupport::readBytes;

namespace {

// The caption of an idle window; a run that has ended, in any way, must leave this caption back in
// place.
const char* const kCaption = "Projekt DALOMA - Odesílání dat - verze 1.3";
// Logged, and shown in interactive runs, when Settings.ini lacks values the run needs, as
// MissingSettingsStopBeforeAnythingIsStored checks.
const char* const kSettingsMessage = "V programu nejsou nastaveny všechny nezbytné přihlašovací "
                                     "údaje. \n\nUpravte nastavení stiskem tlačítka "
                                     "\"Konfigurace\". ";
// Logged and shown when no listed file exists with a size above zero.
const char* const kAllBadMessage = "Všechny zadané soubory neexistují nebo mají nulovou "
                                   "velikost. Odesílání dat je zrušeno. ";

class SendRun : public guitest::SendRunFixture {
protected:
    // The lines up to the list check that every run which reaches it writes.
    static std::string upToListCheck() {
        // Run start, then the stamped settings, GnuPG and list checks, in that order; each test
        // appends the lines its own case adds after them.
        return runStart() + stamped("Kontrola nastavení") + stamped("Kontrola GNU PG") +
               stamped("Kontrola seznamu souborů");
    }
};

// Runs interactive first, then unattended, on one form; settings and GnuPG are placed again and
// the log removed so each pass's log holds only its own lines.
TEST_F(SendRun, EmptyListInBothKindsOfRun) {
    for (bool unattended : {false, true}) {
        writeCompleteSettings();
        placeGpg();
        std::filesystem::remove(logPath);
        // Boxes pile up across passes, so each pass counts only those shown after this point: one
        // interactive, none unattended.
        const auto shownBefore = modal.messages().size();
        form->AutoMode = unattended;
        form->ButtonStartClick();
        EXPECT_EQ(logBytes(), upToListCheck() + stamped("V seznamu nejsou žádné soubory."))
            << unattended;
        EXPECT_EQ(modal.messages().size() - shownBefore, unattended ? 0u : 1u) << unattended;
        EXPECT_EQ(caption(), cz(kCaption)) << unattended;
        EXPECT_TRUE(form->ButtonStart->isEnabled()) << unattended;
        EXPECT_EQ(application().Terminated(), unattended) << unattended;
    }
    // Across both passes exactly one box was shown, the interactive one with the empty-list
    // message.
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz("V seznamu nejsou žádné soubory.")});
}

TEST_F(SendRun, MissingSettingsStopBeforeAnythingIsStored) {
    // Settings with only the log and server lines, so the settings check fails before GnuPG or the
    // list is looked at.
    writeSettings("UseLog=1\r\nCestaLog=" + logPath + "\r\nFTPServer=127.0.0.1\r\n");
    placeGpg();
    list({dataFile("a.dat", "a")});
    const std::string settingsBefore = readBytes(settingsPath);
    form->AutoMode = true;
    form->ButtonStartClick();
    EXPECT_EQ(logBytes(), runStart() + stamped("Kontrola nastavení") + stamped(kSettingsMessage));
    EXPECT_TRUE(modal.messages().empty());
    EXPECT_EQ(readBytes(settingsPath), settingsBefore) << "the list was not stored";
    EXPECT_TRUE(application().Terminated());
}

// A value that Settings.ini gives back cut, or a list read shorter than it is, stops the run
// before anything is checked further or stored; a cut log path is not written at all.
TEST_F(SendRun, SettingsThatAReadWouldCutStopTheRunBeforeAnythingIsStored) {
    // One character more than the 2046 that the expected message names as the most a read can
    // take.
    const std::string limit(2047, 'x');
    const std::string connection = "FTPServer=127.0.0.1\r\nLogin=jan\r\nProxy=0\r\n";
    const std::string logging = "UseLog=1\r\nCestaLog=" + logPath + "\r\n";
    // The third case logs to cutLog.whole; a file is written at cutLog.cut and must keep its
    // bytes, so nothing is logged through the cut path.
    const auto cutLog = testsupport::pathCutByTheStore(programFolder.path(), 2060);
    // general and files fill the two sections of Settings.ini, key is the key the message names,
    // and logged tells whether the log receives the message.
    struct Case {
        std::string general, files;
        const char* key;
        bool logged;
    };
    // An over-long password, an over-long File0, and an over-long log path; only the last is not
    // logged, since the log path itself is the cut value.
    const std::vector<Case> cases = {
        {connection + "Heslo=" + limit + "\r\n" + logging, "", "Heslo", true},
        {connection + "Heslo=aGVzbG8=\r\n" + logging + "PocetSouboru=1\r\n",
         "File0=/" + limit + "\r\n", "File0", true},
        {connection + "Heslo=aGVzbG8=\r\nUseLog=1\r\nCestaLog=" + cutLog.whole + "\r\n", "",
         "CestaLog", false},
    };
    testsupport::writeBytes(cutLog.cut, "a file that the cut log path names");
    placeGpg();
    for (const Case& c : cases) {
        for (const bool unattended : {false, true}) {
            SCOPED_TRACE(std::string(c.key) + (unattended ? ", unattended" : ", interactive"));
            writeSettings(c.general, c.files);
            std::filesystem::remove(logPath);
            // Clears the flag set by an earlier unattended pass, so Terminated() reflects this
            // pass alone.
            application().ClearTerminateForTesting();
            const std::string settingsBefore = readBytes(settingsPath);
            const auto shownBefore = modal.messages().size();
            form->AutoMode = unattended;
            form->ButtonStartClick();
            const Text message = cz("Hodnota klíče ") + c.key +
                                 cz(" v souboru Settings.ini je delší, než program dokáže přečíst "
                                    "(nejvýše 2046 znaků). \n\nOpravte prosím soubor "
                                    "Settings.ini.");
            // The failed settings check is the last line logged; with a cut log path the log stays
            // empty.
            EXPECT_EQ(logBytes(),
                      c.logged ? runStart() + stamped("Kontrola nastavení") + stampedText(message)
                               : "");
            const auto messages = modal.messages();
            // Only the boxes shown in this pass are compared: the message once interactive,
            // nothing unattended.
            EXPECT_EQ(std::vector<Text>(messages.begin() + shownBefore, messages.end()),
                      unattended ? std::vector<Text>{} : std::vector<Text>{message});
            EXPECT_EQ(readBytes(settingsPath), settingsBefore);
            EXPECT_EQ(application().Terminated(), unattended);
            EXPECT_EQ(readBytes(cutLog.cut), "a file that the cut log path names");
        }
    }
}

// No gpg.exe is placed; the run is interactive, so the message is shown and the program stays
// open.
TEST_F(SendRun, MissingGpgStopsTheRun) {
    writeCompleteSettings();
    list({dataFile("a.dat", "a")});
    form->ButtonStartClick();
    const std::string message = "Program \"gpg.exe\" nebyl nalezen v adresáři aplikace.";
    EXPECT_EQ(logBytes(), runStart() + stamped("Kontrola nastavení") + stamped("Kontrola GNU PG") +
                              stamped(message));
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz(message)});
    EXPECT_FALSE(application().Terminated());
}

TEST_F(SendRun, AllFilesMissingCancelsTheRunWithoutEndingIt) {
    const std::string missing = programFolder.file("missing.dat");
    for (bool unattended : {false, true}) {
        writeCompleteSettings();
        placeGpg();
        // The list only grows through list(), so it is emptied to hold the single missing file in
        // each pass.
        form->ListFiles->clear();
        list({missing});
        std::filesystem::remove(logPath);
        const auto shownBefore = modal.messages().size();
        form->AutoMode = unattended;
        form->ButtonStartClick();
        const std::string checked = upToListCheck() +
                                    stamped("Soubor " + missing + " neexistuje.") +
                                    stamped(kAllBadMessage);
        // The unattended pass adds a cancellation line after the all-bad message; the interactive
        // pass shows the box instead.
        EXPECT_EQ(logBytes(), unattended
                                  ? checked + stamped("Odesílání zrušeno - jen prázdné soubory.")
                                  : checked);
        EXPECT_EQ(modal.messages().size() - shownBefore, unattended ? 0u : 1u);
        // PocetSouboru missing from Settings.ini, read back as the default "none", shows the list
        // was not stored.
        EXPECT_EQ(ReadSetting("", "PocetSouboru", "none"), "none") << "the list was not stored";
        // ButtonStartClick alone does not end the program here even unattended, unlike the
        // empty-list stop.
        EXPECT_FALSE(application().Terminated()) << "RunAutoMode ends an unattended program";
        EXPECT_EQ(caption(), cz(kCaption));
    }
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz(kAllBadMessage)});
}

// The empty file is named in the log and a box, yet the run packs and stores both files, then
// stops where the placed gpg.exe cannot start.
TEST_F(SendRun, SomeBadFilesAreNamedAndTheRunGoesOnWithTheList) {
    writeCompleteSettings();
    placeGpg(); // stops the run at the encryption
    const std::string good = dataFile("good.dat", "data");
    const std::string empty = dataFile("empty.dat", "");
    list({good, empty});
    form->ButtonStartClick();
    // The archive's size is only known after packing, so it is read from the work folder to build
    // the expected log line.
    const auto archiveSize = std::filesystem::file_size(work("20241209.zip"));
    EXPECT_EQ(logBytes(), upToListCheck() + stamped("Soubor " + empty + " má nulovou velikost.") +
                              stamped("Zipování souborů...") + stamped("Zazipováno celkem 2") +
                              stamped("Zazipováno celkem 2; celková velikost " +
                                      std::to_string(archiveSize) + " bytů") +
                              stamped("Šifrování souboru...") +
                              stamped("Šifrovací aplikaci nelze spustit. "));
    EXPECT_EQ(modal.messages(),
              (std::vector<Text>{cz("Soubor " + empty + " neexistuje nebo má nulovou velikost."),
                                 cz("Šifrovací aplikaci nelze spustit. ")}));
    EXPECT_EQ(ReadSetting("", "PocetSouboru", ""), "2");
    EXPECT_EQ(ReadSetting("Files", "File0", ""), good);
    EXPECT_EQ(ReadSetting("Files", "File1", ""), empty);
    EXPECT_EQ(caption(), cz(kCaption));
}

// writeCompleteSettings(false) switches the log off; a 100000-byte log, which
// AnOvergrownLogIsTrimmedBeforeTheRunWritesToIt shows gets trimmed, must stay as it is.
TEST_F(SendRun, WithTheLogSwitchedOffNoFileIsTouched) {
    writeCompleteSettings(false);
    placeGpg();
    testsupport::writeBytes(logPath, std::string(100000, 'x'));
    form->ButtonStartClick();
    EXPECT_EQ(readBytes(logPath), std::string(100000, 'x')) << "neither trimmed nor appended";
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz("V seznamu nejsou žádné soubory.")});
}

TEST_F(SendRun, ALogFolderThatDoesNotExistChangesNothingButTheLog) {
    writeSettings("FTPServer=s\r\nLogin=l\r\nHeslo=aA==\r\nProxy=0\r\nUseLog=1\r\nCestaLog=" +
                  programFolder.file("no/such/Log.log") + "\r\n");
    placeGpg();
    form->ButtonStartClick();
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz("V seznamu nejsou žádné soubory.")});
    EXPECT_FALSE(std::filesystem::exists(programFolder.file("no")));
}

TEST_F(SendRun, AnOvergrownLogIsTrimmedBeforeTheRunWritesToIt) {
    writeCompleteSettings();
    placeGpg();
    testsupport::writeBytes(logPath, std::string(100000, 'x'));
    form->ButtonStartClick();
    // 100000 bytes trimmed: the last 10000 kept, then CR LF, a line of 41 dashes and CR LF, and
    // only after that the run's own lines.
    EXPECT_EQ(logBytes(), std::string(10000, 'x') + "\r\n" + std::string(41, '-') + "\r\n" +
                              upToListCheck() + stamped("V seznamu nejsou žádné soubory."));
}

TEST_F(SendRun, ResultOnlyLogHoldsTheLastEntry) {
    // The second true selects result-only logging, so only the last entry, the empty-list message,
    // remains.
    writeCompleteSettings(true, true);
    placeGpg();
    form->ButtonStartClick();
    EXPECT_EQ(logBytes(), stamped("V seznamu nejsou žádné soubory."));
}

TEST_F(SendRun, StartIsDisabledWhileTheRunPumpsAndInItsBoxes) {
    writeCompleteSettings();
    placeGpg();
    std::vector<std::pair<Text, bool>> seen; // caption and Start's state
    // Records the caption and whether Start is enabled, once per pump, once inside the box, and
    // once after the run.
    const auto look = [&] { seen.emplace_back(caption(), form->ButtonStart->isEnabled()); };
    // One look at each of the two pumps before the box.
    QTimer::singleShot(0, form.get(), [&] {
        look();
        QTimer::singleShot(0, form.get(), look);
    });
    // Called while the box is open, so the look sees the state the box holds the run in.
    modal.whileOpen = [&](const guitest::ModalCall&) { look(); };
    form->ButtonStartClick();
    look();
    // Start stays disabled through both pumps and the box, with the caption naming the current
    // check; afterwards the idle caption and an enabled Start return.
    EXPECT_EQ(seen, (std::vector<std::pair<Text, bool>>{
                        {cz("Kontrola nastavení programu"), false},
                        {cz("Kontrola seznamu souborů"), false},
                        {cz("Kontrola seznamu souborů"), false}, // the box holds the run here
                        {cz(kCaption), true},
                    }));
}

TEST_F(SendRun, TheClickedButtonRunsAndOtherButtonsStayUsableWhileItPumps) {
    writeCompleteSettings();
    placeGpg();
    form->show();
    bool removeEnabled = false;
    // Fires during the run's pumping; the remove button must still be enabled then, though Start
    // is busy.
    QTimer::singleShot(0, form.get(),
                       [&] { removeEnabled = form->ButtonRemoveFiles->isEnabled(); });
    // A real click on the shown form, so the run goes through the button's signal rather than a
    // direct call.
    QTest::mouseClick(form->ButtonStart, Qt::LeftButton);
    EXPECT_TRUE(removeEnabled);
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz("V seznamu nejsou žádné soubory.")});
    EXPECT_TRUE(form->ButtonStart->isEnabled());
}

TEST_F(SendRun, PackingAndEncryptionFailuresStopTheRunWithTheirMessages) {
    const std::string archive = work("_ftp_file.zip");
    const std::string dated = work("20241209.zip");
    const std::string encrypted = dated + ".gpg";
    // Message for a file at path that is in the way and cannot be deleted.
    const auto inTheWay = [](const std::string& path) {
        return "Soubor se stejným názvem již existuje (" + path +
               ") a nelze jej smazat. \n\nZkontrolujte prosím právo zapisovat do adresáře.";
    };
    // GNUPGHOME points here in the last case, so the real gpg.exe has an empty keyring and writes
    // no output.
    testsupport::GnupgHome emptyKeyring;
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool readOnlyWorkFolder;
        std::string message;
    } cases[] = {
        {"an old archive that cannot be deleted", [&] { testsupport::writeBytes(archive, "old"); },
         true, inTheWay(archive)},
        {"an archive that cannot be made", [] {}, true,
         "Zipování se nezdařilo. Výsledný soubor " + archive +
             " neexistuje nebo má nulovou velikost."},
        {"a dated archive in the way", [&] { std::filesystem::create_directory(dated); }, false,
         inTheWay(dated)},
        {"gpg.exe that cannot start", [&] { placeGpg(); }, false,
         "Šifrovací aplikaci nelze spustit. "},
        {"gpg.exe that writes nothing",
         [&] {
             linkRealGpg();
             setEnvironment("GNUPGHOME", emptyKeyring.path());
         },
         false,
         "Šifrovaní se nezdařilo. Výsledný soubor " + encrypted +
             " neexistuje nebo má nulovou velikost."},
    };
    for (const auto& c : cases) {
        for (bool unattended : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (unattended ? ", unattended" : ", interactive"));
            // remove_all because one case leaves the dated archive path as a folder.
            for (const std::string& left : {archive, dated, encrypted}) {
                std::filesystem::remove_all(left);
            }
            placeGpg();
            writeCompleteSettings();
            application().ClearTerminateForTesting();
            // A fresh form for every pass, so no state from the failed run before carries over.
            form = makeForm();
            list({dataFile("a.txt", "abc")});
            c.arrange();
            const auto shownBefore = modal.messages().size();
            form->AutoMode = unattended;
            {
                std::optional<testsupport::ReadOnlyFolder> readOnly;
                if (c.readOnlyWorkFolder) {
                    readOnly.emplace(work(""));
                    if (!readOnly->effective()) {
                        continue; // the folder cannot be made read-only here
                    }
                }
                form->ButtonStartClick();
            }
            EXPECT_TRUE(logBytes().ends_with(stamped(c.message))) << logBytes();
            const std::vector<Text> messages = modal.messages();
            const std::vector<Text> shown(messages.begin() + shownBefore, messages.end());
            EXPECT_EQ(shown, unattended ? std::vector<Text>{} : std::vector<Text>{cz(c.message)});
            EXPECT_EQ(application().Terminated(), unattended);
            EXPECT_EQ(caption(), cz(kCaption));
            EXPECT_TRUE(form->ButtonStart->isEnabled());
            std::filesystem::remove(logPath);
        }
    }
}

// Settings.ini cannot be written because the program folder is made read-only; the log lives in
// its own temporary folder so it stays writable, and tests are skipped where read-only cannot be
// enforced.
class RefusedSettingsWrite : public SendRun {
protected:
    void SetUp() override {
        writeSettings("FTPServer=s\r\nLogin=l\r\nHeslo=aA==\r\nProxy=0\r\nUseLog=1\r\nCestaLog=" +
                      logFolder.file("Log.log") + "\r\n");
        placeGpg();
        list({dataFile("a.dat", "a")});
        readOnly = std::make_unique<testsupport::ReadOnlyFolder>(programFolder.path());
        if (!readOnly->effective()) {
            GTEST_SKIP() << "the program folder cannot be made read-only here";
        }
    }
    void TearDown() override { readOnly.reset(); }

    testsupport::TempFolder logFolder;
    std::unique_ptr<testsupport::ReadOnlyFolder> readOnly;
    // The error text expected for the refused Settings.ini write, built from its path and the
    // folder's refusal.
    Text refused() const {
        return testsupport::refusedSettingsWrite(programFolder.file("Settings.ini"),
                                                 readOnly->refusal());
    }
    std::string logBefore() const {
        return runStart() + stamped("Kontrola nastavení") + stamped("Kontrola GNU PG") +
               stamped("Kontrola seznamu souborů");
    }
};

TEST_F(RefusedSettingsWrite, InteractiveTheErrorIsShownAndTheWindowRestored) {
    form->show();
    QTest::mouseClick(form->ButtonStart, Qt::LeftButton);
    EXPECT_EQ(modal.messages(), std::vector<Text>{refused()});
    // The log stops at the list check: the refused write adds no line of its own when interactive.
    EXPECT_EQ(readBytes(logFolder.file("Log.log")), logBefore()) << "no run message for it";
    EXPECT_EQ(caption(), cz(kCaption));
    EXPECT_TRUE(form->ButtonStart->isEnabled());
    EXPECT_FALSE(application().Terminated());
}

TEST_F(RefusedSettingsWrite, UnattendedTheErrorIsLoggedAndTheProgramEnds) {
    // A second form started with the unattended switch, given the same list entry, runs the whole
    // unattended path through RunAutoMode.
    auto unattended = makeForm({"/auto"});
    unattended->ListFiles->addItem(form->ListFiles->item(0)->text());
    unattended->RunAutoMode();
    EXPECT_TRUE(modal.messages().empty());
    EXPECT_EQ(readBytes(logFolder.file("Log.log")), logBefore() + stampedText(refused()));
    EXPECT_TRUE(application().Terminated());
    EXPECT_TRUE(unattended->ButtonStart->isEnabled());
}

// A ProxyPort that is no whole number ends the run from the button with the conversion's error:
// the top-level display shows it, the window is restored and the program stays open.
TEST_F(SendRun, AProxyPortThatIsNoNumberEndsTheRunWithTheConversionsError) {
    // The run must reach the connection, which needs a real gpg.exe that encrypts for the demo
    // key.
    if (!builtForDemoKey()) {
        GTEST_SKIP() << "the program is built for another recipient than the demo key";
    }
    useRealGpg();
    // ProxyPort holds "21 21", a value that is no whole number, with the proxy switched on.
    writeSettings("FTPServer=127.0.0.1\r\nLogin=jan\r\nHeslo=aGVzbG8=\r\nProxy=1\r\n"
                  "ProxyAdresa=127.0.0.1\r\nProxyPort=21 21\r\nUseLog=1\r\nCestaLog=" +
                  logPath + "\r\n");
    list({dataFile("a.txt", "a")});
    form->ButtonStart->click();
    EXPECT_EQ(modal.messages(), std::vector<Text>{cz("'21 21' není platné celé číslo.")});
    // Connecting is the last step logged; the conversion error is shown but not appended to the
    // log.
    EXPECT_TRUE(logBytes().ends_with(stamped("Připojování k FTP serveru...")));
    EXPECT_TRUE(form->ButtonStart->isEnabled());
    EXPECT_FALSE(platform::application().Terminated());
}

} // namespace
