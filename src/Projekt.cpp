// The program's entry: initialise the application, create the main window, run.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Umain.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "platform/Text.h"
#include "platform/qt/Application.h"
#include "platform/qt/Modal.h"
#include "run/ProgramStart.h"

namespace {

bool unattendedStart(int argc, char** argv) {
    const std::vector<std::string> arguments = platform::programArgumentsUtf8(argc, argv);
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
        return TForm1::IsAutoModeArgument(platform::fromUtf8Lossy(a));
    });
}

// Without a display Qt would abort the process. An unattended run needs none: it goes to Qt's
// offscreen platform, so that a scheduler can start the program.
bool choosePlatform(bool unattended) {
    if (platform::Application::DisplayAvailable()) {
        return true;
    }
    if (!unattended) {
        std::fputs("Projekt: no display available (DISPLAY is not set); start it with /auto for "
                   "an unattended run\n",
                   stderr);
        return false;
    }
    platform::Application::UseOffscreenPlatform();
    return true;
}

// Settings.ini lies beside the program: a program in a folder that Windows-1250 cannot name
// could neither read nor write it. The standard error says so; an interactive start shows a box.
bool programFolderUsable(bool unattended) {
    if (run::ProgramFolderUsable("Projekt")) {
        return true;
    }
    if (!unattended) {
        platform::modal().ShowMessage(
            platform::cz("Program nelze spustit z adresáře ") + platform::programFolder() +
            platform::cz(", jeho cesta obsahuje znaky, které program neumí uložit. \n\nPřesuňte "
                         "prosím program do jiného adresáře."));
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const bool unattended = unattendedStart(argc, argv);
    if (!choosePlatform(unattended)) {
        return 1;
    }
    platform::Application application(argc, argv);
    if (!programFolderUsable(unattended)) {
        return 1;
    }
    // A scheduler's run without settings ends without a log: the standard error says why.
    run::ReportUnreadableSettings("Projekt");
    try {
        Form1 = &application.CreateForm<TForm1>();
        application.Run();
    } catch (...) {
        application.ShowException(std::current_exception());
    }
    return Form1 != nullptr ? Form1->ExitStatus : 0;
}
