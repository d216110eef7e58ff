// The configuration dialog from the keyboard: Tab and Shift+Tab, pressed as a user presses them,
// visit every control that can take the focus, top to bottom and left to right, each radio
// group once at its checked button.

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "gui/konfigurace/KonfiguraceFixture.h"
#include "gui/support/DescribeWidget.h"
#include "gui/support/TabCycle.h"

namespace {

class KonfiguraceKeyboard : public guitest::KonfiguraceFixture {
protected:
    // The dialog as Settings.ini fills it, active, with the focus where it starts.
    std::unique_ptr<TFormKonfigurace> openActive(const std::string& settings) {
        writeSettings(settings);
        auto dialog = open();
        QApplication::setActiveWindow(dialog.get());
        return dialog;
    }
};

TEST_F(KonfiguraceKeyboard, TabVisitsEveryControlTopToBottomLeftToRight) {
    // Every group switched on, with a later choice checked in each radio group; and the dialog
    // as a first start finds it, the proxy and the log off and the files left where they are.
    for (const bool everythingOn : {true, false}) {
        SCOPED_TRACE(everythingOn ? "everything switched on" : "a first start");
        auto dialog = openActive(
            everythingOn ? "Proxy=1\r\nFTPS=1\r\nUseLog=1\r\nDeleteLog=1\r\nFilesMoveTo=2\r\n"
                         : "");
        TFormKonfigurace& d = *dialog;
        std::vector<QWidget*> expected = {d.EditFTPServer, d.LMDButtonDefFTPServer, d.EditLogin,
                                          d.EditHeslo, d.CheckBoxProxy};
        if (everythingOn) {
            expected.insert(expected.end(), {d.EditProxyAdresa, d.EditProxyPort, d.EditProxyLogin,
                                             d.EditProxyHeslo});
        }
        expected.insert(expected.end(),
                        {d.ComboBoxKodovaniFTP, d.CheckBoxDocasnyNazev, d.CheckBoxFTPS});
        if (everythingOn) {
            expected.push_back(d.EditFTPSOtisk);
        }
        expected.push_back(d.CheckBoxLog);
        if (everythingOn) {
            expected.insert(expected.end(),
                            {d.RadioButtonLastOnly, d.EditCestaLog, d.ButtonBrowseLog,
                             d.RadioMoveTo, d.ButtonBrowse, d.EditCestaAdresare});
        } else {
            expected.push_back(d.RadioLeave);
        }
        expected.insert(expected.end(), {d.LMDButton1, d.ButtonSave});

        EXPECT_EQ(QApplication::focusWidget(), d.EditFTPServer) << "the dialog opens there";
        using guitest::describeWidgets;
        EXPECT_EQ(describeWidgets(guitest::tabCycle()), describeWidgets(expected));
        std::vector<QWidget*> backwards = expected;
        std::reverse(backwards.begin() + 1, backwards.end());
        EXPECT_EQ(describeWidgets(guitest::tabCycle(true)), describeWidgets(backwards));
        // The key-release handlers of the radio buttons passed by keep their groups in step.
        EXPECT_EQ(d.EditCestaAdresare->isEnabled(), everythingOn);
        EXPECT_EQ(d.ButtonBrowse->isEnabled(), everythingOn);
    }
}

} // namespace
