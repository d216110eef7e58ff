// The dialog as the main window's "Konfigurace" button opens it: modal, destroyed when closed,
// without a second loading of the file list.

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include "gui/konfigurace/MainWindowDialogFixture.h"
#include "support/FileBytes.h"

namespace {

using FromMainWindow = guitest::MainWindowDialogFixture;

TEST_F(FromMainWindow, OpeningAndClosingDoesNotLoadTheListAgain) {
    testsupport::writeBytes(settingsPath, "[General]\r\nPocetSouboru=2\r\n[Files]\r\n"
                                          "File0=/data/a.txt\r\nFile1=/data/b.txt\r\n");
    auto form = showMainWindow();
    ASSERT_EQ(form->ListFiles->count(), 2);
    configure(*form, [](TFormKonfigurace& dialog) { click(dialog.LMDButton1); });
    configure(*form, [](TFormKonfigurace& dialog) {
        fillLogin(dialog);
        click(dialog.ButtonSave);
    });
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
    EXPECT_EQ(form->ListItems(), (std::vector<Text>{"/data/a.txt", "/data/b.txt"}));
}

} // namespace
