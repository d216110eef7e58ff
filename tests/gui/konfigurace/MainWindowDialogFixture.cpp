/*
 * Opens the configuration dialog the way a user does, from the main window. showMainWindow builds
 * and shows TForm1 with an empty list and lets pending events run. configure registers the modal
 * handler before clicking the button that opens the dialog, then checks the dialog's parent, its
 * centring and its destruction.
 */
#include "gui/konfigurace/MainWindowDialogFixture.h"

#include <QApplication>
#include <QPushButton>

#include "gui/support/ModalDriver.h"

namespace guitest {

std::unique_ptr<TForm1> MainWindowDialogFixture::showMainWindow() {
    auto form = std::make_unique<TForm1>(nullptr, std::vector<Text>{});
    form->show();
    QApplication::processEvents();
    return form;
}

void MainWindowDialogFixture::configure(TForm1& form,
                                        const std::function<void(TFormKonfigurace&)>& whileOpen) {
    bool opened = false;
    whenModalOpens<QDialog>([&](QDialog* modalDialog) {
        auto* dialog = dynamic_cast<TFormKonfigurace*>(modalDialog);
        ASSERT_NE(dialog, nullptr) << "another dialog opened";
        opened = true;
        EXPECT_EQ(dialog->parentWidget(), &form);
        // The centres of the dialog and the main window may differ by at most 2 pixels, summed
        // over both axes.
        const QPoint offset = dialog->geometry().center() - form.geometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << "centred over the main window";
        whileOpen(*dialog);
        EXPECT_FALSE(dialog->isVisible()) << "the dialog was left open";
    });
    click(form.ButtonKonfigurace);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(form.findChildren<QDialog*>().isEmpty()) << "destroyed when closed";
}

} // namespace guitest
