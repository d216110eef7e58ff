// The program's entry: initialise the application, create the main window, run.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Umain.h"
#include "Unitpom.h"
#include "platform/FileHandle.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/qt/Application.h"
#include "platform/qt/Modal.h"

namespace {

bool unattendedStart(int argc, char** argv) {
    return std::any_of(argv + std::min(argc, 1), argv + argc, [](const char* a) {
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
// could neither read nor write it.
bool programFolderUsable(bool unattended) {
    if (platform::programFolderExpressible()) {
        return true;
    }
    std::fprintf(stderr,
                 "Projekt: the program's folder %s cannot be written in Windows-1250, so "
                 "Settings.ini cannot be read there; move the program to another folder\n",
                 platform::toUtf8(platform::programFolder()).c_str());
    if (!unattended) {
        platform::modal().ShowMessage(
            platform::cz("Program nelze spustit z adresáře ") + platform::programFolder() +
            platform::cz(", jeho cesta obsahuje znaky, které program neumí uložit. \n\nPřesuňte "
                         "prosím program do jiného adresáře."));
    }
    return false;
}

// A scheduler's run without settings ends without a log: the standard error says why.
void reportUnreadableSettings() {
    const Text path = SettingsFilePath();
    const platform::FileHandle settings = platform::openFileForReading(path);
    if (settings == platform::kNoFileHandle) {
        std::fprintf(stderr, "Projekt: cannot read %s: %s\n", platform::toUtf8(path).c_str(),
                     std::strerror(errno));
        return;
    }
    platform::closeFile(settings);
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
    reportUnreadableSettings();
    try {
        Form1 = &application.CreateForm<TForm1>();
        application.Run();
    } catch (...) {
        application.ShowException(std::current_exception());
    }
    return Form1 != nullptr ? Form1->ExitStatus : 0;
}
