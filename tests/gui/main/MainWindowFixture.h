#pragma once
// A main window in a program folder of its own (testsupport::ProgramFolderFixture), with the
// scripted modal seam and no pending request to terminate.

#include <memory>
#include <vector>

#include "Umain.h"
#include "gui/support/ScriptedModal.h"
#include "support/ProgramFolderFixture.h"

namespace guitest {

class MainWindowFixture : public testsupport::ProgramFolderFixture {
protected:
    MainWindowFixture();
    ~MainWindowFixture() override;

    ScriptedModal modal;

    // A main window with these command-line arguments, not shown.
    std::unique_ptr<TForm1> makeForm(std::vector<Text> arguments = {});
};

} // namespace guitest
