// The main window as designed: caption, frame, size, components, captions whole, tab order
// from the keyboard, the whole path of each listed file as its tooltip; and the add button
// through Qt's real open dialog.

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>

#include "Unitpom.h"
#include "gui/main/MainWindowFixture.h"
#include "gui/support/CaptionFit.h"
#include "gui/support/DescribeWidget.h"
#include "gui/support/ModalDriver.h"
#include "gui/support/TabCycle.h"
#include "platform/Text.h"
#include "platform/qt/Modal.h"

namespace {

// Each test gets a fresh window from makeForm, built but not shown until the test shows it.
class MainWindowLayout : public guitest::MainWindowFixture {
protected:
    std::unique_ptr<TForm1> form = makeForm();
};

TEST_F(MainWindowLayout, CaptionFrameAndClientArea) {
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Projekt DALOMA - Odesílání dat - verze 1.3"));
    EXPECT_EQ(form->size(), QSize(514, 262));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed size";
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form->font().pixelSize(), 11);
    form->show();
    // A one-pixel allowance covers the rounding when an odd width or height is halved to find a
    // centre.
    const QPoint offCentre = form->frameGeometry().center() -
                             QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 1) << "centred on the screen";
}

TEST_F(MainWindowLayout, ComponentsWithTheirCaptionsPlacesAndTabOrder) {
    const struct {
        QWidget* widget;
        const char* caption;
        QRect geometry;
    } components[] = {
        {form->ButtonStart, "Odeslat soubory", {409, 208, 96, 41}},
        {form->ListFiles, nullptr, {16, 8, 377, 241}},
        {form->ButtonAddFiles, "Přidat soubor(y)", {409, 8, 96, 41}},
        {form->ButtonRemoveFiles, "Smazat soubor(y)", {409, 58, 96, 41}},
        {form->ButtonKonfigurace, "Konfigurace", {409, 108, 96, 41}},
        {form->ButtonSave, "Uložit nastavení", {409, 158, 96, 41}},
    };
    // The table's order is also the expected tab order, so designed is filled in that order.
    std::vector<QWidget*> designed;
    for (const auto& c : components) {
        const QRect place = c.widget->geometry();
        // Buttons may widen to the left: their rows, heights and right edges stay fixed, and all
        // share ButtonStart's width.
        if (c.caption) {
            // The column of buttons keeps its rows and its right edge; it is one width, wider
            // than designed where a caption needs it.
            EXPECT_EQ(place.y(), c.geometry.y()) << c.caption;
            EXPECT_EQ(place.height(), c.geometry.height()) << c.caption;
            EXPECT_EQ(place.right(), c.geometry.right()) << c.caption;
            EXPECT_GE(place.width(), c.geometry.width()) << c.caption;
            EXPECT_EQ(place.width(), form->ButtonStart->width()) << c.caption;
        } else {
            // The list has no caption to fit, so it must keep its designed rectangle exactly.
            EXPECT_EQ(place, c.geometry);
        }
        if (c.caption) {
            EXPECT_EQ(static_cast<QPushButton*>(c.widget)->text(), QString::fromUtf8(c.caption));
        }
        // A widget without Tab focus would never be reached from the keyboard.
        EXPECT_TRUE(c.widget->focusPolicy() & Qt::TabFocus);
        designed.push_back(c.widget);
    }
    // The tab order: the focus chain from the Start button, leaving out the list's own parts.
    std::vector<QWidget*> tabOrder;
    QWidget* widget = form->ButtonStart;
    do {
        if (std::find(designed.begin(), designed.end(), widget) != designed.end()) {
            tabOrder.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != form->ButtonStart && tabOrder.size() <= designed.size());
    EXPECT_EQ(tabOrder, designed);
}

TEST_F(MainWindowLayout, EveryCaptionIsWholeAndNothingOverlaps) {
    form->show();
    EXPECT_EQ(guitest::captionFitProblems(*form), std::vector<std::string>{});
}

TEST_F(MainWindowLayout, TabVisitsTheControlsInTheirDesignedOrder) {
    form->show();
    // The window must be active for focus and Tab presses to reach its widgets.
    QApplication::setActiveWindow(form.get());
    form->ButtonStart->setFocus(Qt::TabFocusReason);
    const std::vector<QWidget*> designed = {form->ButtonStart,       form->ListFiles,
                                            form->ButtonAddFiles,    form->ButtonRemoveFiles,
                                            form->ButtonKonfigurace, form->ButtonSave};
    using guitest::describeWidgets;
    EXPECT_EQ(describeWidgets(guitest::tabCycle()), describeWidgets(designed));
    std::vector<QWidget*> backwards = designed;
    // Backwards from ButtonStart the cycle still begins there, so only the rest is reversed:
    // Start, Save, Konfigurace, Remove, Add, List.
    std::reverse(backwards.begin() + 1, backwards.end());
    EXPECT_EQ(describeWidgets(guitest::tabCycle(true)), describeWidgets(backwards));
}

// A long path does not fit the list; resting the mouse on the item shows the whole path, for items
// loaded from Settings.ini and for items added alike, as plain text even where the path looks like
// markup.
TEST_F(MainWindowLayout, EachListedFileShowsItsWholePathAsItsTooltip) {
    const std::string longPath =
        "/home/uzivatel/data/exporty/2024/prosinec/velmi dlouhý název souboru s daty.csv";
    const std::string markup = "/data/<b>tučně</b> & <i>šikmo</i>.txt";
    const std::string added = "/data/přidaný soubor.txt";
    writeSettings("PocetSouboru=2\r\n",
                  "File0=" + platform::cz(longPath) + "\r\nFile1=" + platform::cz(markup) + "\r\n");
    form->show();
    form->LoadFileList();
    // The scripted dialog answers the next open-files request with the added path, so the click
    // appends a third item without a real dialog.
    modal.answerOpenFiles({QString::fromStdString(added)});
    form->ButtonAddFilesClick();
    ASSERT_EQ(form->ListFiles->count(), 3);
    const std::string paths[] = {longPath, markup, added};
    QWidget* viewport = form->ListFiles->viewport();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(paths[row]);
        const QPoint inItem = form->ListFiles->visualItemRect(form->ListFiles->item(row)).center();
        // A ToolTip help event at the item's centre, sent to the viewport, stands for the mouse
        // resting on the item.
        QHelpEvent hover(QEvent::ToolTip, inItem, viewport->mapToGlobal(inItem));
        QApplication::sendEvent(viewport, &hover);
        ASSERT_TRUE(QToolTip::isVisible());
        QTextDocument shown;
        // The tooltip is rendered as Qt would render it; if the markup path were shown as rich
        // text its tags would vanish and the comparison would fail.
        if (Qt::mightBeRichText(QToolTip::text())) {
            shown.setHtml(QToolTip::text());
        } else {
            shown.setPlainText(QToolTip::text());
        }
        EXPECT_EQ(shown.toPlainText().toStdString(), paths[row]);
        QToolTip::hideText();
    }
}

TEST_F(MainWindowLayout, ListSelectsSeveralItemsOfThirteenPixels) {
    EXPECT_EQ(form->ListFiles->selectionMode(), QAbstractItemView::ExtendedSelection);
    form->ListFiles->addItem("/data/a.txt");
    form->show();
    // Each row of the list is 13 pixels high.
    EXPECT_EQ(form->ListFiles->visualItemRect(form->ListFiles->item(0)).height(), 13);
}

TEST_F(MainWindowLayout, AddButtonThroughQtsRealOpenDialog) {
    // With no scripted modal, the button opens Qt's own file dialog.
    platform::setModalForTesting(nullptr); // Qt's dialogs, not the script
    const std::string a = dataFile("a.txt", "a");
    dataFile("b.txt", "b");
    // LastFolder in the settings decides which directory the dialog opens in.
    WriteSetting("", "LastFolder", programFolder.path());
    QString title, directory;
    // Runs when the dialog opens: records its title and directory, then picks both files and
    // accepts.
    guitest::whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        // Two quoted names in the file name field select both files at once.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.txt\" \"b.txt\"");
        guitest::clickAccept(dialog);
    });
    form->show();
    form->ButtonAddFiles->click();
    EXPECT_EQ(title, QString::fromUtf8("Přidat soubor(y) do seznamu..."));
    EXPECT_EQ(directory, QString::fromStdString(programFolder.path()));
    // Both files are listed by their whole paths, in the order they were named.
    EXPECT_EQ(form->ListItems(), (std::vector<Text>{a, programFolder.file("b.txt")}));
    // LastFolder is stored again as the folder the files came from.
    EXPECT_EQ(ReadSetting("", "LastFolder", ""), programFolder.path());
}

} // namespace
