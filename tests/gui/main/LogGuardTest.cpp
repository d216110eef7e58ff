// The transfer log's guard as the main window keeps it: it learns every change of the list.
// The log itself is the send run's (tests/unit/run).

#include <QListWidget>

#include "gui/main/MainWindowFixture.h"

namespace {

class LogGuard : public guitest::MainWindowFixture {
protected:
    std::unique_ptr<TForm1> form = makeForm();

    void enableLog() {
        form->Run.Log.LogEnabled = true;
        form->Run.Log.LogPath = logPath;
    }
};

// The guard learns every change of the list: a file added later is protected from then on, and
// one removed may be a log again.
TEST_F(LogGuard, TheGuardFollowsTheList) {
    enableLog();
    form->WriteLog("before", false);
    form->ListFiles->addItem(QString::fromStdString(logPath));
    form->WriteLog("listed", false);
    EXPECT_EQ(logBytes(), "before\r\n");
    form->ListFiles->item(0)->setText("/elsewhere");
    form->WriteLog("renamed", false);
    form->ListFiles->item(0)->setText(QString::fromStdString(logPath));
    form->WriteLog("listed again", false);
    form->ListFiles->clear();
    form->WriteLog("cleared", false);
    EXPECT_EQ(logBytes(), "before\r\nrenamed\r\ncleared\r\n");
}

} // namespace
