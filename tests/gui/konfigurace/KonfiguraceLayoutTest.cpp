// The configuration dialog as designed: caption, frame, size, every component with its class,
// place, caption and initial state, every caption whole, the radio groups and the tab order.

#include <algorithm>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "gui/konfigurace/KonfiguraceFixture.h"
#include "gui/support/CaptionFit.h"
#include "gui/support/DescribeWidget.h"
#include "support/SystemTraits.h"

using guitest::captionOf;
using guitest::qs;

namespace {

class KonfiguraceLayout : public guitest::KonfiguraceFixture {
protected:
    std::unique_ptr<TFormKonfigurace> dialog = std::make_unique<TFormKonfigurace>(nullptr);
};

// Skips a test of how captions fit under wine, where Qt's offscreen platform finds no font like
// the ones the layout is made for and measures every caption far wider.
#define SKIP_CAPTION_WIDTHS_UNDER_WINE()                                                           \
    if (testsupport::runsUnderWine())                                                              \
    GTEST_SKIP() << "under wine the offscreen platform has no font like the designed one; the "    \
                    "captions under wine's own fonts are looked at on the screenshots of "         \
                    "scripts/screenshot-windows.sh"

// Checks the window itself: its title, the designed 545 by 413 size, equal minimum and maximum
// sizes so the frame cannot be resized, a close box and system menu without minimize or maximize
// buttons, and an 11-pixel font.
TEST_F(KonfiguraceLayout, CaptionFrameAndClientArea) {
    EXPECT_EQ(dialog->windowTitle(), qs("Konfigurace programu"));
    EXPECT_EQ(dialog->size(), QSize(545, 413));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "fixed size";
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(dialog->font().pixelSize(), 11);
}

TEST_F(KonfiguraceLayout, ComponentsWithTheirClassPlaceCaptionAndInitialState) {
    // The order of this enum must match the order of classMatches below, which is indexed by kind,
    // so a new kind needs its cast at the same position there.
    enum Kind { Button, Label, Edit, CheckBox, Radio, Group, Panel, Combo };
    TFormKonfigurace& d = *dialog;
    // Each geometry is relative to the listed parent, so the radio buttons, browse button and edit
    // of the file group are placed inside GroupBox1; the checked column is looked at only for
    // buttons.
    const struct {
        QWidget* widget;
        Kind kind;
        QWidget* parent;
        QRect geometry; // an empty size: a label, sized by its caption
        const char* caption;
        bool enabled;
        bool checked;
    } components[] = {
        {d.ButtonSave, Button, &d, {291, 361, 105, 41}, "Uložit nastavení", true, false},
        {d.Label1, Label, &d, {9, 46, 0, 0}, "Login: ", true, false},
        {d.Label2, Label, &d, {9, 78, 0, 0}, "Heslo: ", true, false},
        {d.EditLogin, Edit, &d, {64, 43, 121, 21}, "", true, false},
        {d.EditHeslo, Edit, &d, {64, 75, 121, 21}, "", true, false},
        {d.CheckBoxProxy, CheckBox, &d, {9, 102, 137, 17}, "Používat proxy server", true, false},
        {d.EditProxyAdresa, Edit, &d, {64, 123, 121, 21}, "", false, false},
        {d.EditProxyPort, Edit, &d, {64, 155, 121, 21}, "", false, false},
        {d.LabelAdresa, Label, &d, {8, 126, 0, 0}, "Adresa: ", false, false},
        {d.LabelPort, Label, &d, {8, 158, 0, 0}, "Port: ", false, false},
        {d.LabelLogin, Label, &d, {7, 190, 0, 0}, "Login: ", false, false},
        {d.LabelHeslo, Label, &d, {7, 222, 0, 0}, "Heslo: ", false, false},
        {d.EditProxyHeslo, Edit, &d, {64, 219, 121, 21}, "", false, false},
        {d.EditProxyLogin, Edit, &d, {64, 187, 121, 21}, "", false, false},
        {d.LMDButton1, Button, &d, {146, 360, 106, 41}, "Storno", true, false},
        {d.Label4, Label, &d, {233, 97, 0, 0}, "Cesta k LOG souboru:", true, false},
        {d.EditCestaLog, Edit, &d, {233, 111, 233, 21}, "", true, false},
        {d.CheckBoxLog,
         CheckBox,
         &d,
         {233, 46, 208, 17},
         "Zapisovat průběh přenosu do logu",
         true,
         false},
        {d.Label5, Label, &d, {9, 15, 0, 0}, "Adresa FTP serveru: ", true, false},
        {d.EditFTPServer, Edit, &d, {121, 11, 121, 21}, "", true, false},
        {d.LMDButtonDefFTPServer, Button, &d, {251, 8, 65, 26}, "Výchozí IP", true, false},
        {d.ButtonBrowseLog, Button, &d, {471, 108, 63, 26}, "Procházet", true, false},
        {d.RadioButtonAll, Radio, &d, {232, 72, 137, 17}, "Zachovávat celou historii", true, true},
        {d.RadioButtonLastOnly, Radio, &d, {393, 72, 145, 17}, "Jen výsledek", true, false},
        {d.GroupBox1,
         Group,
         &d,
         {232, 136, 305, 116},
         "Operace se soubory po úspěšném odeslání: ",
         true,
         false},
        {d.RadioLeave, Radio, d.GroupBox1, {8, 19, 113, 17}, "Ponechat", true, true},
        {d.RadioDelete, Radio, d.GroupBox1, {8, 43, 113, 17}, "Smazat", true, false},
        {d.RadioMoveTo,
         Radio,
         d.GroupBox1,
         {8, 67, 153, 17},
         "Přesunout do adresáře: ",
         true,
         false},
        {d.ButtonBrowse, Button, d.GroupBox1, {236, 59, 60, 22}, "Procházet", true, false},
        {d.EditCestaAdresare, Edit, d.GroupBox1, {7, 86, 290, 21}, "", false, false},
        {d.Panel1, Panel, &d, {203, 39, 9, 214}, "", true, false},
        {d.LabelKodovaniFTP, Label, &d, {7, 250, 0, 0}, "Kódování: ", true, false},
        {d.ComboBoxKodovaniFTP, Combo, &d, {64, 246, 121, 21}, "", true, false},
        {d.CheckBoxDocasnyNazev,
         CheckBox,
         &d,
         {7, 283, 130, 17},
         "Dočasný název .part",
         true,
         true},
        {d.CheckBoxFTPS, CheckBox, &d, {7, 307, 150, 17}, "Šifrovat spojení (FTPS)", true, false},
        {d.LabelFTPSOtisk, Label, &d, {7, 332, 0, 0}, "Otisk certifikátu: ", false, false},
        {d.EditFTPSOtisk, Edit, &d, {120, 329, 417, 21}, "", false, false},
    };
    for (const auto& c : components) {
        // Traces by caption, or by class name for the captionless edits, combo and panel, so a
        // failing row can be told apart from the others.
        SCOPED_TRACE(c.caption[0] ? c.caption : qPrintable(c.widget->metaObject()->className()));
        // The Panel entry accepts any QFrame, and QLabel also derives from QFrame, so it is the
        // loosest of these checks.
        const bool classMatches[] = {
            qobject_cast<QPushButton*>(c.widget) != nullptr,
            qobject_cast<QLabel*>(c.widget) != nullptr,
            qobject_cast<QLineEdit*>(c.widget) != nullptr,
            qobject_cast<QCheckBox*>(c.widget) != nullptr,
            qobject_cast<QRadioButton*>(c.widget) != nullptr,
            qobject_cast<QGroupBox*>(c.widget) != nullptr,
            qobject_cast<QFrame*>(c.widget) != nullptr,
            qobject_cast<QComboBox*>(c.widget) != nullptr,
        };
        EXPECT_TRUE(classMatches[c.kind]);
        EXPECT_EQ(c.widget->parentWidget(), c.parent);
        const QRect place = c.widget->geometry();
        // A label keeps only its designed top-left corner; its size must equal sizeHint, so a
        // longer caption widens the label instead of being cut.
        if (c.kind == Label) {
            EXPECT_EQ(place.topLeft(), c.geometry.topLeft());
            EXPECT_EQ(place.size(), c.widget->sizeHint()) << "sized by its caption";
        } else if (c.widget == d.RadioButtonLastOnly) {
            // It makes room for the widened button on its left and keeps its right edge.
            EXPECT_EQ(place.y(), c.geometry.y());
            EXPECT_EQ(place.height(), c.geometry.height());
            // Only the left edge may move, and only to the right: RadioButtonAll, designed over x
            // 232 to 368, may widen toward it, while the right edge stays at 393 + 145 - 1 = 537.
            EXPECT_GE(place.left(), c.geometry.left());
            EXPECT_EQ(place.right(), c.geometry.right());
        } else if (c.kind == Button || c.kind == CheckBox || c.kind == Radio) {
            // The designed place, widened where the fallback font would cut the caption.
            EXPECT_EQ(place.y(), c.geometry.y());
            EXPECT_EQ(place.height(), c.geometry.height());
            // The left edge may move left and the right edge may move right; for ButtonSave the
            // designed span is x 291 to 395 (291 + 105 - 1), and the widget must cover it.
            EXPECT_LE(place.left(), c.geometry.left());
            EXPECT_GE(place.right(), c.geometry.right());
        } else {
            // Edits, the group box, the panel and the combo must sit exactly where designed, size
            // included.
            EXPECT_EQ(place, c.geometry);
        }
        EXPECT_EQ(captionOf(c.widget), qs(c.caption));
        // The proxy fields and labels, the move folder's edit and the FTPS fingerprint start
        // disabled, while EditCestaLog and ButtonBrowseLog start enabled although CheckBoxLog is
        // off.
        EXPECT_EQ(c.widget->isEnabled(), c.enabled);
        // At construction the rows expected checked are RadioButtonAll, RadioLeave and
        // CheckBoxDocasnyNazev.
        if (const auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->isChecked(), c.checked);
        }
    }
    EXPECT_EQ(d.EditHeslo->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.EditProxyHeslo->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.ButtonSave->isDefault()) << "Enter saves";
    EXPECT_EQ(d.SaveDialog.Title, platform::cz("Uložit log soubor"));
    // The item order matters: index 0 is Windows-1250 and index 1 is UTF-8, so the save tests move
    // from one to the other with a single Up or Down key.
    EXPECT_EQ(d.ComboBoxKodovaniFTP->count(), 2);
    EXPECT_EQ(d.ComboBoxKodovaniFTP->itemText(0), "Windows-1250");
    EXPECT_EQ(d.ComboBoxKodovaniFTP->itemText(1), "UTF-8");
}

TEST_F(KonfiguraceLayout, EveryCaptionIsWholeAndNothingOverlaps) {
    SKIP_CAPTION_WIDTHS_UNDER_WINE();
    // The dialog must be shown so its widgets have their final geometry; comparing with an empty
    // vector prints every reported problem when the test fails.
    dialog->show();
    EXPECT_EQ(guitest::captionFitProblems(*dialog), std::vector<std::string>{});
}

TEST_F(KonfiguraceLayout, TheServerFieldSaysThatAPortMayFollowTheName) {
    SKIP_CAPTION_WIDTHS_UNDER_WINE();
    QLineEdit* field = dialog->EditFTPServer;
    EXPECT_EQ(field->placeholderText(), qs("server[:port]"));
    EXPECT_EQ(field->toolTip(), qs("server nebo server:port"));
    // Whole in the empty field, in the font the dialog really has.
    dialog->show();
    // The room for text is the content width less both text margins and 4 pixels of frame; with a
    // content width of 117 and no margins, the placeholder may be up to 113 pixels wide.
    const int room = field->contentsRect().width() - field->textMargins().left() -
                     field->textMargins().right() - 4; // the frame's inner margin
    EXPECT_LE(field->fontMetrics().horizontalAdvance(field->placeholderText()), room);
}

// Each control's right edge must lie left of Panel1, designed at x 203, and its top must lie below
// the proxy password's bottom at 219 + 21 - 1 = 239, without touching Storno or the save button.
TEST_F(KonfiguraceLayout, TheNewControlsFitBelowTheConnectionSettings) {
    SKIP_CAPTION_WIDTHS_UNDER_WINE();
    // Left of the bar, below the proxy's password and clear of the buttons.
    dialog->show();
    const QRect bar = dialog->Panel1->geometry();
    const QRect password = dialog->EditProxyHeslo->geometry();
    for (QWidget* control : std::initializer_list<QWidget*>{
             dialog->LabelKodovaniFTP, dialog->ComboBoxKodovaniFTP, dialog->CheckBoxDocasnyNazev}) {
        SCOPED_TRACE(qPrintable(control->metaObject()->className()));
        const QRect place = control->geometry();
        EXPECT_LT(place.right(), bar.left());
        EXPECT_GT(place.top(), password.bottom());
        for (QWidget* button : {static_cast<QWidget*>(dialog->LMDButton1),
                                static_cast<QWidget*>(dialog->ButtonSave)}) {
            EXPECT_FALSE(place.intersects(button->geometry()));
        }
        EXPECT_LE(place.bottom(), dialog->height());
    }
}

TEST_F(KonfiguraceLayout, TheFtpsControlsSitBelowTheConnectionSettingsAndAboveTheButtons) {
    SKIP_CAPTION_WIDTHS_UNDER_WINE();
    dialog->show();
    // The union of both buttons gives one rectangle whose top, 360 from Storno, is the line each
    // FTPS control must stay above; the fingerprint edit is designed to end at 329 + 21 - 1 = 349.
    const QRect buttons = dialog->ButtonSave->geometry().united(dialog->LMDButton1->geometry());
    for (QWidget* control : std::initializer_list<QWidget*>{
             dialog->CheckBoxFTPS, dialog->LabelFTPSOtisk, dialog->EditFTPSOtisk}) {
        SCOPED_TRACE(qPrintable(control->metaObject()->className()));
        const QRect place = control->geometry();
        // Each control must start below the temporary-name box, whose designed bottom is 283 + 17
        // - 1 = 299.
        EXPECT_GT(place.top(), dialog->CheckBoxDocasnyNazev->geometry().bottom());
        EXPECT_LT(place.bottom(), buttons.top());
        EXPECT_LE(place.bottom(), dialog->height());
        EXPECT_LE(place.right(), dialog->width());
    }
    // The label is sized by its caption, so this fails once that caption reaches the edit's left
    // edge at x 120.
    EXPECT_FALSE(dialog->LabelFTPSOtisk->geometry().intersects(dialog->EditFTPSOtisk->geometry()));
}

TEST_F(KonfiguraceLayout, PasswordsShowAsStars) {
    dialog->show();
    type(dialog->EditHeslo, "abc");
    EXPECT_EQ(dialog->EditHeslo->displayText(), "***");
}

// Each click leaves the other group as it was: RadioDelete leaves RadioButtonAll checked, and
// RadioButtonLastOnly leaves RadioDelete checked.
TEST_F(KonfiguraceLayout, TheTwoRadioGroupsAreSeparate) {
    dialog->show();
    click(dialog->RadioDelete);
    EXPECT_TRUE(dialog->RadioDelete->isChecked());
    EXPECT_FALSE(dialog->RadioLeave->isChecked());
    EXPECT_TRUE(dialog->RadioButtonAll->isChecked()) << "the log's group is another one";
    click(dialog->CheckBoxLog); // the log's radio buttons are enabled with logging
    click(dialog->RadioButtonLastOnly);
    EXPECT_FALSE(dialog->RadioButtonAll->isChecked());
    EXPECT_TRUE(dialog->RadioDelete->isChecked());
}

TEST_F(KonfiguraceLayout, TabOrder) {
    TFormKonfigurace& d = *dialog;
    // Every control enabled, so that the chain holds all of them.
    for (QWidget* widget : d.findChildren<QWidget*>()) {
        widget->setEnabled(true);
    }
    // Top to bottom, left to right: the server's row, left of the bar, right of it, the buttons.
    const std::vector<QWidget*> designed = {
        d.EditFTPServer,       d.LMDButtonDefFTPServer, d.EditLogin,
        d.EditHeslo,           d.CheckBoxProxy,         d.EditProxyAdresa,
        d.EditProxyPort,       d.EditProxyLogin,        d.EditProxyHeslo,
        d.ComboBoxKodovaniFTP, d.CheckBoxDocasnyNazev,  d.CheckBoxFTPS,
        d.EditFTPSOtisk,       d.CheckBoxLog,           d.RadioButtonAll,
        d.RadioButtonLastOnly, d.EditCestaLog,          d.ButtonBrowseLog,
        d.RadioLeave,          d.RadioDelete,           d.RadioMoveTo,
        d.ButtonBrowse,        d.EditCestaAdresare,     d.LMDButton1,
        d.ButtonSave,
    };
    // Walks the focus chain from the server field and keeps only the listed controls, so labels,
    // the group box and the panel are skipped.
    std::vector<QWidget*> chain;
    QWidget* widget = d.EditFTPServer;
    do {
        if (std::find(designed.begin(), designed.end(), widget) != designed.end()) {
            chain.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != d.EditFTPServer && chain.size() <= designed.size());
    EXPECT_EQ(chain, designed);
    // Tab stops at each control; in a radio group only at the checked button, the arrow keys
    // reach the others.
    for (QWidget* control : designed) {
        const auto* radio = qobject_cast<QRadioButton*>(control);
        // TabFocus must be set on every control that is not a radio button, and on a radio button
        // only if it is checked; enabling the widgets above checks nothing, so here that means
        // RadioButtonAll and RadioLeave.
        EXPECT_EQ(bool(control->focusPolicy() & Qt::TabFocus), !radio || radio->isChecked());
    }
}

} // namespace
