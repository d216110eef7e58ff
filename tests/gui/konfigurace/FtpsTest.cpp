// FTPS in the dialog: the check box and the certificate's fingerprint filled from Settings.ini,
// the fingerprint's field enabled with FTPS however the box is toggled, a fingerprint that is
// none refused, and both stored and shown again.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Unitpom.h"
#include "gui/konfigurace/KonfiguraceFixture.h"

using platform::cz;

namespace {

// The fingerprint in the colon-separated upper-case form, 32 pairs of hex digits; the tests below
// also build from it forms that must be refused.
const std::string kFingerprint = "84:B1:08:83:5B:2A:A1:5B:A0:9C:04:87:56:AC:FE:DE:97:B7:C9:13:DA:"
                                 "CD:E3:BF:7B:5C:01:3D:20:A7:A4:C5";

class Ftps : public guitest::KonfiguraceFixture {};

// Without a file FTPS is off, and both its fingerprint field and the label are disabled.
TEST_F(Ftps, OffWithAnEmptyFingerprintWithoutSettings) {
    auto dialog = open();
    EXPECT_FALSE(dialog->CheckBoxFTPS->isChecked());
    EXPECT_TRUE(dialog->EditFTPSOtisk->text().isEmpty());
    EXPECT_FALSE(dialog->EditFTPSOtisk->isEnabled());
    EXPECT_FALSE(dialog->LabelFTPSOtisk->isEnabled());
}

// A mouse click enables the field and its label; Space on the focused box then turns FTPS off and
// disables the field again.
TEST_F(Ftps, TheFingerprintFieldFollowsTheBoxByMouseAndByKey) {
    auto dialog = open();
    click(dialog->CheckBoxFTPS);
    EXPECT_TRUE(dialog->EditFTPSOtisk->isEnabled());
    EXPECT_TRUE(dialog->LabelFTPSOtisk->isEnabled());
    dialog->CheckBoxFTPS->setFocus();
    QTest::keyClick(dialog->CheckBoxFTPS, Qt::Key_Space);
    EXPECT_FALSE(dialog->CheckBoxFTPS->isChecked());
    EXPECT_FALSE(dialog->EditFTPSOtisk->isEnabled());
}

TEST_F(Ftps, StoredValuesAreShownSavedAndShownAgain) {
    writeSettings("FTPS=1\r\nFTPSOtisk=" + kFingerprint + "\r\n");
    auto dialog = open();
    EXPECT_TRUE(dialog->CheckBoxFTPS->isChecked());
    EXPECT_TRUE(dialog->EditFTPSOtisk->isEnabled());
    EXPECT_EQ(dialog->EditFTPSOtisk->text().toStdString(), kFingerprint);
    // The login is filled so that the save gets past the login check to the FTPS one.
    fillLogin(*dialog);
    // The 64 lower-case digits without colons are accepted as well.
    type(dialog->EditFTPSOtisk, "84b108835b2aa15ba09c048756acfede97b7c913dacde3bf7b5c013d20a7a4c5");
    click(dialog->ButtonSave);
    EXPECT_TRUE(modal.messages().empty());
    EXPECT_EQ(ReadSetting("", "FTPS", ""), "1");
    // Written as typed, as every text of the dialog; the client reads either form.
    EXPECT_EQ(ReadSetting("", "FTPSOtisk", ""),
              "84b108835b2aa15ba09c048756acfede97b7c913dacde3bf7b5c013d20a7a4c5");

    // A second dialog with the field emptied and FTPS off stores 0 and an empty fingerprint; the
    // unset default not coming back shows that the key is still written.
    auto again = open();
    type(again->EditFTPSOtisk, "");
    click(again->CheckBoxFTPS);
    click(again->ButtonSave);
    EXPECT_EQ(ReadSetting("", "FTPS", ""), "0");
    EXPECT_EQ(ReadSetting("", "FTPSOtisk", "unset"), "");
}

// Three refused forms: too few pairs, one pair too many, and a prefix before the digits. With FTPS
// on each save shows one message, changes no byte of the file and keeps the dialog open; with FTPS
// off the same text saves without a message.
TEST_F(Ftps, AFingerprintThatIsNoneIsRefusedOnlyWithFtps) {
    for (const std::string& written :
         {std::string("84:B1:08"), kFingerprint + ":00", std::string("sha256:") + kFingerprint}) {
        SCOPED_TRACE(written);
        // The file is emptied for each case, so the settingsBytes() comparison starts from the
        // same bytes.
        writeSettings("");
        auto dialog = open();
        fillLogin(*dialog);
        click(dialog->CheckBoxFTPS);
        type(dialog->EditFTPSOtisk, written);
        const std::string before = settingsBytes();
        const std::size_t shown = modal.messages().size();
        click(dialog->ButtonSave);
        ASSERT_EQ(modal.messages().size(), shown + 1);
        EXPECT_EQ(modal.messages().back(),
                  cz("Otisk certifikátu serveru musí být otisk SHA-256: 64 šestnáctkových číslic, "
                     "dvojice lze oddělit dvojtečkou. "));
        EXPECT_EQ(settingsBytes(), before);
        EXPECT_TRUE(dialog->isVisible());
        // Without FTPS the fingerprint is not used, and not checked.
        click(dialog->CheckBoxFTPS);
        click(dialog->ButtonSave);
        EXPECT_EQ(modal.messages().size(), shown + 1);
        EXPECT_EQ(ReadSetting("", "FTPS", ""), "0");
    }
}

} // namespace
