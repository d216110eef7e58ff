#pragma once
// A send run in a program folder of its own (testsupport::ProgramFolderFixture), in a fake window,
// through a real FTP client, of a list that the test holds.

#include <functional>
#include <string>
#include <vector>

#include "ftp/TNMFTP.h"
#include "run/SendRun.h"
#include "support/ProgramFolderFixture.h"
#include "unit/run/FakeRunWindow.h"

namespace runtest {

// The main window's caption, which a run puts back at its end.
inline constexpr const char* kMainCaption = "Projekt DALOMA - Odesílání dat - verze 1.3";

class RunFixture : public testsupport::ProgramFolderFixture {
protected:
    RunFixture();

    FakeRunWindow window;
    ftp::TNMFTP client;
    std::vector<Text> listed; // the data file list, as the run reads it at each step
    run::SendRun run{window, client, [this] { return listed; }};

    // Appends the paths (Windows-1250 text) to the list, or empties it; the log's guard is told,
    // as the main window tells it of every change of its list.
    void list(const std::vector<std::string>& items);
    void clearList();
    Text caption() const { return window.caption; }
    // Runs `action` and returns the caption at every pump of the window during it.
    std::vector<Text> captionsAtPumps(const std::function<void()>& action);
    // A path in the run's work folder in the temporary folder, where the archives go. The folder
    // is made when the fixture starts.
    std::string work(const std::string& name) const { return workFolder_ + name; }
    // Opens the run's work folder and takes its lock, as a run does first, for stages that are
    // called on their own.
    void openWorkFolder();

private:
    std::string workFolder_ = findWorkFolder();
    std::string findWorkFolder();
};

} // namespace runtest
