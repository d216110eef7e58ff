/*
 * Connects the fake window to the FTP client so that every idle wait of the client pumps the
 * window. Keeps the test's list in step with the log's guard, and learns the run's work folder
 * path once at construction by opening and closing the folder; stages called on their own reopen
 * it with openWorkFolder.
 */
#include "unit/run/RunFixture.h"

namespace runtest {

RunFixture::RunFixture() {
    window.caption = platform::cz(kMainCaption);
    // As in the main window: while the client waits, the window pumps.
    client.OnIdle = [this] { window.Pump(); };
}

void RunFixture::list(const std::vector<std::string>& items) {
    listed.insert(listed.end(), items.begin(), items.end());
    run.Log.ForgetListedFiles();
}

void RunFixture::clearList() {
    listed.clear();
    run.Log.ForgetListedFiles();
}

std::vector<Text> RunFixture::captionsAtPumps(const std::function<void()>& action) {
    window.captionsAtPumps.clear();
    action();
    return window.captionsAtPumps;
}

std::string RunFixture::findWorkFolder() {
    openWorkFolder();
    const std::string folder = run.Work.Path();
    run.Work.Close();
    return folder;
}

void RunFixture::openWorkFolder() {
    Text problem;
    ASSERT_TRUE(run.Work.Open(problem)) << problem;
}

} // namespace runtest
