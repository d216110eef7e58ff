#pragma once
// A main window ready for send runs: the form with its list and caption, and paths in the run's
// work folder.

#include <functional>

#include "gui/main/MainWindowFixture.h"

namespace guitest {

class SendRunFixture : public MainWindowFixture {
protected:
    std::unique_ptr<TForm1> form = makeForm();

    // Appends the paths (Windows-1250 text) to the form's list.
    void list(const std::vector<std::string>& items);
    Text caption() const;
    // Runs `action` and returns the caption at every pump of the event loop during it.
    std::vector<Text> captionsAtPumps(const std::function<void()>& action);
    // A path in the run's work folder in the temporary folder, where the archives go. The folder
    // is made when the fixture starts.
    std::string work(const std::string& name) const { return workFolder_ + name; }
    // Opens the form's work folder and takes its lock, as a run does first, for stages that are
    // called on their own.
    void openWorkFolder();

private:
    std::string workFolder_ = findWorkFolder();
    std::string findWorkFolder();
};

} // namespace guitest
