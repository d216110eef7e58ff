// The check of the input before a save: its order and messages, the completion of the log path
// and of the move folder, and the proxy port's conversion. A refused input writes nothing and
// keeps the dialog open with what was typed.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "Unitpom.h"
#include "base64/PasswordText.h"
#include "gui/konfigurace/KonfiguraceFixture.h"
#include "platform/Paths.h"
#include "support/FileBytes.h"
#include "support/SystemTraits.h"

using guitest::qs;
using platform::cz;

namespace {

class ValidateInput : public guitest::KonfiguraceFixture {
protected:
    ValidateInput() {
        // Creates logs and archiv for each test but not chybi, so missing names a folder that does
        // not exist.
        std::filesystem::create_directory(logs);
        std::filesystem::create_directory(archiv);
    }
    const std::string logs = programFolder.file("logs");
    const std::string archiv = programFolder.file("archiv");
    const std::string missing = programFolder.file("chybi");

    static void moveTo(TFormKonfigurace& d, const std::string& folder) {
        // Clicks RadioMoveTo before typing, because the folder's edit starts disabled.
        click(d.RadioMoveTo);
        type(d.EditCestaAdresare, folder);
    }
    static void proxy(TFormKonfigurace& d, const std::string& address, const std::string& port) {
        // Switches the proxy on first so that its fields, which start disabled, take the typed
        // text.
        click(d.CheckBoxProxy);
        type(d.EditProxyAdresa, address);
        type(d.EditProxyPort, port);
    }
};

// The system's path separator, as the user types it.
const std::string kSep(1, platform::kPathSeparator);

// The trailing blank is part of the message; every refused port form expects this same text.
const char* const kPortMessage = "Port proxy serveru musí být celé číslo v rozmezí 1 - 65535. ";

TEST_F(ValidateInput, RefusedInputGivesItsMessageAndWritesNothing) {
    using Input = std::function<void(TFormKonfigurace&)>;
    const struct {
        const char* name;
        Input input; // after server, login and password have been filled
        const char* message;
    } cases[] = {
        {"empty server", [](auto& d) { type(d.EditFTPServer, ""); },
         "Vyplňte prosím adresu cílového FTP serveru. "},
        {"a blank server is not empty",
         [](auto& d) {
             // A single blank counts as a filled server, so the checks move on and the empty login
             // is the one reported.
             type(d.EditFTPServer, " ");
             type(d.EditLogin, "");
         },
         "Vyplňte prosím své uživatelské jméno (Login) pro připojení k FTP serveru. "},
        {"empty password", [](auto& d) { type(d.EditHeslo, ""); },
         "Vyplňte prosím své heslo pro připojení k FTP serveru. "},
        {"bare log file name",
         [](auto& d) {
             click(d.CheckBoxLog);
             // A name without a folder is refused as a log folder that does not exist.
             type(d.EditCestaLog, "Log.log");
         },
         "Adresář s log souborem neexistuje."},
        {"log in a missing folder, checked with logging off too",
         [this](auto& d) {
             click(d.CheckBoxLog);
             type(d.EditCestaLog, missing + kSep + "Log.log");
             // Logging is switched off again, yet the path is still checked.
             click(d.CheckBoxLog);
         },
         "Adresář s log souborem neexistuje."},
        {"logging without a path", [](auto& d) { click(d.CheckBoxLog); },
         "Adresář s log souborem není nastaven."},
        {"move without a folder", [](auto& d) { moveTo(d, ""); },
         "Není nastaven adresář pro přesun zdrojových souborů."},
        {"move to a missing folder", [this](auto& d) { moveTo(d, missing); },
         "Neexistuje adresář pro přesun zdrojových souborů."},
        {"proxy without address", [](auto& d) { proxy(d, "", "21"); },
         "Vyplňte prosím adresu proxy serveru. "},
        {"proxy without port", [](auto& d) { proxy(d, "proxy.local", ""); },
         "Vyplňte prosím port proxy serveru. "},
        {"port 0", [](auto& d) { proxy(d, "proxy.local", "0"); }, kPortMessage},
        {"port 65536", [](auto& d) { proxy(d, "proxy.local", "65536"); }, kPortMessage},
        {"port -21", [](auto& d) { proxy(d, "proxy.local", "-21"); }, kPortMessage},
        {"port with letters", [](auto& d) { proxy(d, "proxy.local", "21a"); }, kPortMessage},
        {"port with a trailing blank", [](auto& d) { proxy(d, "proxy.local", "21 "); },
         kPortMessage},
        {"decimal port", [](auto& d) { proxy(d, "proxy.local", "2.1"); }, kPortMessage},
        {"hexadecimal 65536", [](auto& d) { proxy(d, "proxy.local", "$10000"); }, kPortMessage},
        {"hexadecimal prefix alone", [](auto& d) { proxy(d, "proxy.local", "0x"); }, kPortMessage},
        {"beyond 32 bits", [](auto& d) { proxy(d, "proxy.local", "4294967317"); }, kPortMessage},
        // Settings.ini gives back at most 2046 bytes whole: a longer value would be read cut.
        {"a server name that the store would cut",
         [](auto& d) { type(d.EditFTPServer, std::string(2047, 's')); },
         "Pole „Adresa FTP serveru“ je příliš dlouhé, program jej neumí uložit celé."},
        {"a password whose stored text the store would cut",
         [](auto& d) { type(d.EditHeslo, std::string(1534, 'h')); }, // Base64: 2048 bytes
         "Pole „Heslo“ je příliš dlouhé, program jej neumí uložit celé."},
        {"a proxy password whose stored text the store would cut",
         [](auto& d) {
             proxy(d, "proxy.local", "21");
             // 1534 bytes encode to ceil(1534 / 3) * 4 = 512 * 4 = 2048 Base64 characters, two
             // past the 2046 that the store keeps whole.
             type(d.EditProxyHeslo, std::string(1534, 'h'));
         },
         "Pole „Heslo k proxy serveru“ je příliš dlouhé, program jej neumí uložit celé."},
        {"a log folder that Log.log makes too long",
         [this](auto& d) {
             std::string folder = logs;
             // Adds separator-dot pairs until the folder has at least 2040 characters; with the
             // final separator and the appended Log.log it reaches at least 2048. The dot steps
             // keep it pointing at logs, so only its length is refused.
             while (folder.size() < 2040) {
                 folder += kSep + ".";
             }
             click(d.CheckBoxLog);
             type(d.EditCestaLog, folder + kSep);
         },
         "Pole „Cesta k LOG souboru“ je příliš dlouhé, program jej neumí uložit celé."},
    };
    // Each case starts from a fresh dialog with server, login and password filled and changes one
    // thing. Among the port forms, 4294967317 is 2^32 + 21 and $10000 is 65536, and both must be
    // refused like 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guitest::ScriptedModal caseModal;
        auto dialog = open();
        fillLogin(*dialog);
        c.input(*dialog);
        click(dialog->ButtonSave);
        // Compares the whole list, so a second message, or none at all, fails the case as well.
        EXPECT_EQ(caseModal.messages(), std::vector<Text>{cz(c.message)});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(settingsBytes(), "");
    }
}

// A log there would write over the settings, the program or a data file: refused, under any
// name that leads to such a file, whether logging is on or not.
TEST_F(ValidateInput, ALogPathOverSettingsTheProgramOrAListedFileIsRefused) {
    // The settings are written first so that a refused save can be shown to leave these bytes
    // unchanged.
    writeSettings("Login=jan\r\n");
    const std::string before = settingsBytes();
    const std::string data = programFolder.file("data.dbf");
    testsupport::writeBytes(data, "data");
    // The same Settings.ini reached through a ./ step, the listed data file and the program file;
    // a symbolic link to Settings.ini is added where the system allows links.
    std::vector<std::string> paths = {settingsPath,
                                      programFolder.path() + kSep + "." + kSep + "Settings.ini",
                                      data, platform::programFile()};
    if (testsupport::canMakeSymbolicLinks(programFolder.path())) {
        std::filesystem::create_symlink(settingsPath, programFolder.file("link.log"));
        paths.push_back(programFolder.file("link.log"));
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        guitest::ScriptedModal caseModal;
        // Built on the stack with data.dbf as its one listed file; show() follows so the clicks
        // reach it.
        TFormKonfigurace dialog(nullptr, {data}); // as the main window opens it, with its list
        dialog.show();
        fillLogin(dialog);
        click(dialog.CheckBoxLog);
        type(dialog.EditCestaLog, path);
        click(dialog.ButtonSave);
        EXPECT_EQ(caseModal.messages(),
                  std::vector<Text>{cz("LOG soubor nesmí být souborem nastavení Settings.ini, "
                                       "programem ani souborem ze seznamu odesílaných souborů. "
                                       "Zvolte jinou cestu.")});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(settingsBytes(), before);
    }
}

TEST_F(ValidateInput, APasswordJustShortOfTheLimitIsStoredWhole) {
    auto dialog = open();
    fillLogin(*dialog);
    // 1533 bytes encode to 511 * 4 = 2044 characters, within 2046, so the decoded value comes back
    // whole.
    type(dialog->EditHeslo, std::string(1533, 'h')); // Base64: 2044 bytes
    click(dialog->ButtonSave);
    EXPECT_TRUE(modal.messages().empty());
    EXPECT_EQ(DecodePasswordFromSettings(ReadSetting("", "Heslo", "")), std::string(1533, 'h'));
}

// Accepted port forms are stored as typed, not converted: $15 and 0x15 stand for 21 and xFFFF for
// 65535, all within 1 to 65535.
TEST_F(ValidateInput, AcceptedInputIsStoredWithItsCompletions) {
    using Input = std::function<void(TFormKonfigurace&)>;
    using Keys = std::vector<std::pair<const char*, std::string>>;
    const struct {
        const char* name;
        Input input;
        Keys stored;
    } cases[] = {
        {"a log folder gets Log.log",
         [this](auto& d) {
             click(d.CheckBoxLog);
             // A log path ending in a separator names a folder and gets Log.log appended.
             type(d.EditCestaLog, logs + kSep);
         },
         {{"UseLog", "1"}, {"CestaLog", logs + kSep + "Log.log"}}},
        {"a folder named without separator is a file in its parent",
         [this](auto& d) {
             click(d.CheckBoxLog);
             // Without the separator the same text is taken as a file inside its parent and is
             // stored unchanged.
             type(d.EditCestaLog, logs);
         },
         {{"CestaLog", logs}}},
        {"the root gets Log.log",
         [](auto& d) {
             click(d.CheckBoxLog);
             type(d.EditCestaLog, kSep);
         },
         {{"CestaLog", kSep + "Log.log"}}},
        {"no log and no path", [](auto&) {}, {{"UseLog", "0"}, {"CestaLog", ""}}},
        {"move folder gets its separator",
         [this](auto& d) { moveTo(d, archiv); },
         {{"FilesMoveTo", "2"}, {"FilesMoveToDir", archiv + kSep}}},
        {"move folder with its separator",
         [this](auto& d) { moveTo(d, archiv + kSep); },
         {{"FilesMoveToDir", archiv + kSep}}},
        {"move to the root", [](auto& d) { moveTo(d, kSep); }, {{"FilesMoveToDir", kSep}}},
        {"blank server and login",
         [](auto& d) {
             type(d.EditFTPServer, " ");
             type(d.EditLogin, " ");
         },
         {{"FTPServer", ""}, {"Login", ""}}}, // trimmed by the profile file when read
        {"port 1",
         [](auto& d) { proxy(d, "proxy.local", "1"); },
         {{"Proxy", "1"}, {"ProxyAdresa", "proxy.local"}, {"ProxyPort", "1"}}},
        {"port 65535", [](auto& d) { proxy(d, "proxy.local", "65535"); }, {{"ProxyPort", "65535"}}},
        {"leading blanks",
         [](auto& d) { proxy(d, "proxy.local", "  21"); },
         {{"ProxyPort", "21"}}}, // trimmed by the profile file when read
        {"sign", [](auto& d) { proxy(d, "proxy.local", "+21"); }, {{"ProxyPort", "+21"}}},
        {"hexadecimal after $",
         [](auto& d) { proxy(d, "proxy.local", "$15"); },
         {{"ProxyPort", "$15"}}},
        {"hexadecimal after x",
         [](auto& d) { proxy(d, "proxy.local", "xFFFF"); },
         {{"ProxyPort", "xFFFF"}}},
        {"hexadecimal after 0x",
         [](auto& d) { proxy(d, "proxy.local", "0x15"); },
         {{"ProxyPort", "0x15"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no settings file and reads its keys back with "?" as the default,
        // so a key that was not written cannot pass as an empty value.
        std::filesystem::remove(settingsPath);
        guitest::ScriptedModal caseModal;
        auto dialog = open();
        fillLogin(*dialog);
        c.input(*dialog);
        click(dialog->ButtonSave);
        EXPECT_EQ(caseModal.messages(), std::vector<Text>{});
        EXPECT_FALSE(dialog->isVisible());
        // Accepted comes only from a successful save, unlike the Rejected of the ways that close
        // without writing.
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        for (const auto& [key, value] : c.stored) {
            EXPECT_EQ(ReadSetting("", key, "?"), value) << key;
        }
    }
}

TEST_F(ValidateInput, CorrectionsAndTypedFieldsStayWhenALaterStepFails) {
    auto dialog = open();
    type(dialog->EditFTPServer, "ftp.example.cz");
    type(dialog->EditLogin, "jan");
    type(dialog->EditHeslo, "heslo");
    click(dialog->CheckBoxLog);
    type(dialog->EditCestaLog, logs + kSep);
    moveTo(*dialog, missing);
    // The log path is completed before the move folder's check fails, and both completions stay in
    // the fields: Log.log after the log folder and a separator after the missing folder.
    click(dialog->ButtonSave);
    EXPECT_EQ(modal.messages(),
              std::vector<Text>{cz("Neexistuje adresář pro přesun zdrojových souborů.")});
    EXPECT_EQ(dialog->EditCestaLog->text(), qs(logs + kSep + "Log.log"));
    EXPECT_EQ(dialog->EditCestaAdresare->text(), qs(missing + kSep));
    EXPECT_EQ(dialog->EditFTPServer->text(), "ftp.example.cz");
    EXPECT_EQ(dialog->EditHeslo->text(), "heslo");
    EXPECT_EQ(settingsBytes(), "");

    // Corrected, the next save passes; the completed texts are not completed twice.
    moveTo(*dialog, archiv);
    proxy(*dialog, "proxy.local", "0");
    click(dialog->ButtonSave);
    // Port 0 fails next; messages() keeps every message of the fixture's modal, so back() is the
    // newest.
    EXPECT_EQ(modal.messages().back(), cz(kPortMessage));
    // The texts completed by the first attempt are not changed again by the second.
    EXPECT_EQ(dialog->EditCestaLog->text(), qs(logs + kSep + "Log.log"));
    EXPECT_EQ(dialog->EditCestaAdresare->text(), qs(archiv + kSep));
    type(dialog->EditProxyPort, "21");
    click(dialog->ButtonSave);
    EXPECT_FALSE(dialog->isVisible());
    // With the port corrected the save passes, and the stored paths equal the completed texts.
    EXPECT_EQ(ReadSetting("", "CestaLog", ""), logs + kSep + "Log.log");
    EXPECT_EQ(ReadSetting("", "FilesMoveToDir", ""), archiv + kSep);
}

} // namespace
