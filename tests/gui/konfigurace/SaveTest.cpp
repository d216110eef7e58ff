// Saving: every key in its order, proxy keys only with the proxy on, the move folder only for a
// move, passwords never in plain form, a refused write, and the ways to close without writing.

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "Unitpom.h"
#include "base64/PasswordText.h"
#include "gui/konfigurace/KonfiguraceFixture.h"
#include "platform/Paths.h"
#include "support/ReadOnlyFolder.h"
#include "support/RefusedSettingsWrite.h"

using guitest::qs;
using platform::cz;

namespace {

class Save : public guitest::KonfiguraceFixture {
protected:
    // The members are initialised before the constructor body runs, so archiv already holds its
    // path when the folder is made; Log.log is only a path and is not created here.
    Save() { std::filesystem::create_directory(archiv); }
    const std::string archiv = programFolder.file("archiv");
    const std::string logPath = programFolder.file("Log.log");

    // Every field filled: logging of the result only, proxy on, the files moved.
    void fillEverything(TFormKonfigurace& d) {
        fillLogin(d);
        click(d.CheckBoxLog);
        type(d.EditCestaLog, logPath);
        click(d.RadioButtonLastOnly);
        click(d.CheckBoxProxy);
        type(d.EditProxyAdresa, "proxy.local");
        type(d.EditProxyPort, "8021");
        type(d.EditProxyLogin, "pavel");
        type(d.EditProxyHeslo, "tajne");
        click(d.RadioMoveTo);
        type(d.EditCestaAdresare, archiv);
    }
};

TEST_F(Save, WritesEveryKeyInItsOrder) {
    auto dialog = open();
    fillEverything(*dialog);
    click(dialog->ButtonSave);
    EXPECT_TRUE(modal.messages().empty());
    EXPECT_FALSE(dialog->isVisible());
    // The exact bytes show the [General] section and CRLF line ends. Passwords are written
    // encoded, DeleteLog=1 comes from the log's second radio button and FilesMoveTo=2 from the
    // move. The move folder is completed with a path separator.
    EXPECT_EQ(settingsBytes(),
              "[General]\r\nFTPServer=127.0.0.1\r\nLogin=jan\r\nHeslo=aGVzbG8=\r\nUseLog=1\r\n"
              "CestaLog=" +
                  logPath +
                  "\r\nDeleteLog=1\r\nProxy=1\r\nProxyLogin=pavel\r\nProxyHeslo=dGFqbmU=\r\n"
                  "ProxyAdresa=proxy.local\r\nProxyPort=8021\r\nFilesMoveTo=2\r\n"
                  "FilesMoveToDir=" +
                  archiv + platform::kPathSeparator +
                  "\r\nKodovaniFTP=Windows-1250\r\nDocasnyNazev=1\r\nFTPS=0\r\nFTPSOtisk=\r\n");
}

TEST_F(Save, TheEncodingAndTheTemporaryNameAreChosenAndShownAgain) {
    writeSettings("KodovaniFTP=UTF-8\r\nDocasnyNazev=0\r\n");
    auto dialog = open();
    EXPECT_EQ(dialog->ComboBoxKodovaniFTP->currentText(), "UTF-8");
    EXPECT_FALSE(dialog->CheckBoxDocasnyNazev->isChecked());
    fillLogin(*dialog);
    // The user picks Windows-1250 with the keyboard and switches the temporary name on.
    dialog->ComboBoxKodovaniFTP->setFocus();
    // Key_Up moves the combo from UTF-8 at index 1 to Windows-1250 at index 0, and Key_Down later
    // moves it back; the second opening shows that both stored values are read again.
    QTest::keyClick(dialog->ComboBoxKodovaniFTP, Qt::Key_Up);
    click(dialog->CheckBoxDocasnyNazev);
    click(dialog->ButtonSave);
    EXPECT_EQ(ReadSetting("", "KodovaniFTP", ""), "Windows-1250");
    EXPECT_EQ(ReadSetting("", "DocasnyNazev", ""), "1");

    auto again = open();
    EXPECT_EQ(again->ComboBoxKodovaniFTP->currentText(), "Windows-1250");
    EXPECT_TRUE(again->CheckBoxDocasnyNazev->isChecked());
    again->ComboBoxKodovaniFTP->setFocus();
    QTest::keyClick(again->ComboBoxKodovaniFTP, Qt::Key_Down);
    click(again->CheckBoxDocasnyNazev);
    click(again->ButtonSave);
    EXPECT_EQ(ReadSetting("", "KodovaniFTP", ""), "UTF-8");
    EXPECT_EQ(ReadSetting("", "DocasnyNazev", ""), "0");
}

TEST_F(Save, ProxyOffAndNoMoveKeepTheirStoredValues) {
    writeSettings("Proxy=1\r\nProxyAdresa=proxy.local\r\nProxyPort=8021\r\nProxyLogin=pavel\r\n"
                  "ProxyHeslo=dGFqbmU=\r\nFilesMoveTo=2\r\nFilesMoveToDir=/srv/archiv/\r\n");
    auto dialog = open();
    fillLogin(*dialog);
    click(dialog->CheckBoxProxy); // off
    click(dialog->RadioDelete);
    click(dialog->ButtonSave);
    // A key already in the file keeps its place and new keys follow it, so Proxy=0 and
    // FilesMoveTo=1 take their old lines while the stored proxy keys and the move folder stay
    // untouched.
    EXPECT_EQ(settingsBytes(),
              "[General]\r\nProxy=0\r\nProxyAdresa=proxy.local\r\nProxyPort=8021\r\n"
              "ProxyLogin=pavel\r\nProxyHeslo=dGFqbmU=\r\nFilesMoveTo=1\r\n"
              "FilesMoveToDir=/srv/archiv/\r\nFTPServer=127.0.0.1\r\nLogin=jan\r\n"
              "Heslo=aGVzbG8=\r\nUseLog=0\r\nCestaLog=\r\nDeleteLog=0\r\n"
              "KodovaniFTP=Windows-1250\r\nDocasnyNazev=1\r\nFTPS=0\r\nFTPSOtisk=\r\n");

    // Switched on again in a later showing, the proxy fields start empty; saving overwrites.
    auto again = open();
    click(again->CheckBoxProxy);
    EXPECT_TRUE(again->EditProxyAdresa->text().isEmpty());
    EXPECT_TRUE(again->EditProxyHeslo->text().isEmpty());
    type(again->EditProxyAdresa, "novy.local");
    type(again->EditProxyPort, "21");
    click(again->ButtonSave);
    EXPECT_EQ(ReadSetting("", "Proxy", ""), "1");
    EXPECT_EQ(ReadSetting("", "ProxyAdresa", ""), "novy.local");
    EXPECT_EQ(ReadSetting("", "ProxyPort", ""), "21");
    // The default "?" tells a missing key from an empty one: saved with the proxy on and its login
    // and password left empty, those keys are written empty.
    EXPECT_EQ(ReadSetting("", "ProxyLogin", "?"), "");
    EXPECT_EQ(ReadSetting("", "ProxyHeslo", "?"), "");
}

TEST_F(Save, PasswordsAreNeverStoredPlainAndShowDecodedAgain) {
    // Windows-1250 letters, and one of 60 bytes, whose Base64 text passes a line's 76 characters.
    const std::string password = "Příliš žluťoučký kůň";
    const std::string proxyPassword = std::string(50, 'k') + "ĚŠČŘŽÝÁÍÉ!";
    // 50 ASCII letters plus 10 letters of one byte each in the code page give 60 bytes; the ASSERT
    // confirms this before the rest relies on it.
    ASSERT_EQ(cz(proxyPassword).size(), 60u);
    auto dialog = open();
    fillEverything(*dialog);
    type(dialog->EditHeslo, password);
    type(dialog->EditProxyHeslo, proxyPassword);
    click(dialog->ButtonSave);
    const std::string file = settingsBytes();
    EXPECT_EQ(file.find(cz(password)), std::string::npos);
    EXPECT_EQ(file.find(cz(proxyPassword)), std::string::npos);
    // Also searches for the ASCII run alone, so a file that encoded only the Czech letters would
    // still fail.
    EXPECT_EQ(file.find(std::string(50, 'k')), std::string::npos);
    const Text stored = ReadSetting("", "ProxyHeslo", "");
    // Base64 of 60 bytes is 60 / 3 * 4 = 80 characters; a value broken at 76 characters would be
    // shorter and would spill onto a second line.
    EXPECT_EQ(stored.size(), 80u) << "on one line";
    EXPECT_NE(file.find("\r\nProxyHeslo=" + stored + "\r\n"), std::string::npos);
    EXPECT_EQ(DecodePasswordFromSettings(stored), cz(proxyPassword));

    auto again = open();
    EXPECT_EQ(again->EditHeslo->text(), qs(password));
    EXPECT_EQ(again->EditProxyHeslo->text(), qs(proxyPassword));
    // 60 characters show as 60 stars, one for each character of the decoded password.
    EXPECT_EQ(again->EditProxyHeslo->displayText(), QString(60, '*'));
}

TEST_F(Save, ARefusedWriteIsShownAndKeepsTheDialogOpen) {
    auto dialog = open();
    fillLogin(*dialog);
    // The folder is made read-only only after the dialog is open and filled, so the save alone
    // meets the refusal; where that has no effect the test is skipped.
    testsupport::ReadOnlyFolder readOnly(programFolder.path());
    if (!readOnly.effective()) {
        GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    click(dialog->ButtonSave);
    // The one expected message is built from the settings path and the refusal that the folder
    // reported; the dialog stays open and no file appears.
    EXPECT_EQ(modal.messages(), std::vector<Text>{testsupport::refusedSettingsWrite(
                                    settingsPath, readOnly.refusal())});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(Save, StornoEscAndTheCloseBoxWriteNothing) {
    const struct {
        const char* name;
        void (*close)(TFormKonfigurace&);
    } ways[] = {
        {"Storno", [](TFormKonfigurace& d) { click(d.LMDButton1); }},
        {"Esc", [](TFormKonfigurace& d) { QTest::keyClick(d.EditLogin, Qt::Key_Escape); }},
        {"close box", [](TFormKonfigurace& d) { d.close(); }},
    };
    // Each way gets a fresh dialog filled in full; the Rejected result and the empty settings file
    // show that closing never went through the save.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto dialog = open();
        fillEverything(*dialog);
        way.close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(settingsBytes(), "");
    }
}

TEST_F(Save, EnterInAFieldSaves) {
    auto dialog = open();
    fillLogin(*dialog);
    // Return in a field presses the default button, ButtonSave, so the dialog closes and the login
    // is saved.
    QTest::keyClick(dialog->EditHeslo, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(ReadSetting("", "Login", ""), "jan");
}

TEST_F(Save, TextThatTheCodePageCannotHoldIsRefusedWithTheFieldsName) {
    const struct {
        // A pointer to member lets one loop type into a different field of each new dialog.
        QLineEdit* TFormKonfigurace::*field;
        const char* name;
    } cases[] = {
        {&TFormKonfigurace::EditFTPServer, "Adresa FTP serveru"},
        {&TFormKonfigurace::EditHeslo, "Heslo"},
        {&TFormKonfigurace::EditProxyHeslo, "Heslo k proxy serveru"},
        {&TFormKonfigurace::EditCestaAdresare, "Přesunout do adresáře"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A ScriptedModal per case keeps each case's messages apart from the fixture's and from
        // the other cases'.
        guitest::ScriptedModal caseModal;
        auto dialog = open();
        fillEverything(*dialog);
        // The text holds a character that the code page cannot hold; the refusal names the field,
        // the dialog stays open and nothing is written.
        type((*dialog).*c.field, "ftp.例.cz");
        click(dialog->ButtonSave);
        EXPECT_EQ(caseModal.messages(),
                  std::vector<Text>{cz(std::string("Pole „") + c.name +
                                       "“ obsahuje znaky, které program neumí uložit.")});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(settingsBytes(), "");
    }
    // A field that is not saved may hold anything.
    guitest::ScriptedModal lastModal;
    auto dialog = open();
    fillLogin(*dialog);
    // The proxy login is typed while the proxy is on, then the proxy is switched off, so the field
    // is not saved and its character draws no message.
    click(dialog->CheckBoxProxy);
    type(dialog->EditProxyLogin, "例");
    click(dialog->CheckBoxProxy);
    click(dialog->ButtonSave);
    EXPECT_TRUE(lastModal.messages().empty());
    EXPECT_EQ(ReadSetting("", "Proxy", ""), "0");
}

} // namespace
