// The unattended program: one send run as `Projekt /auto` performs it, without Qt and without a
// window, for a scheduler. Settings.ini and gpg.exe lie beside it; its arguments are ignored.
// The exit status is the run's: 0 delivered, 1 nothing delivered, 2 delivered in part.

#include <clocale>
#include <cstdio>
#include <exception>
#include <vector>

#include "ftp/TNMFTP.h"
#include "platform/Exception.h"
#include "run/DataFileList.h"
#include "run/ProgramStart.h"
#include "run/RunMessages.h"
#include "run/SendRun.h"
#include "run/UnattendedRun.h"
#include "run/UnattendedWindow.h"

namespace {

constexpr char kProgram[] = "ProjektAuto";

int sendOnce() {
    run::UnattendedWindow window(run::ProgramCaption());
    ftp::TNMFTP client;
    // The list as stored; nothing changes it while the run goes on.
    const std::vector<Text> listed = run::StoredFileList();
    run::SendRun sendRun(window, client, [&listed] { return listed; });
    return run::RunUnattended(sendRun.Log,
                              [&sendRun] { return run::ExitStatusOf(sendRun.Send()); });
}

} // namespace

int main() {
#ifndef _WIN32
    // The system's messages in the user's language, as Qt's start sets them for Projekt.
    std::setlocale(LC_ALL, "");
#endif
    if (!run::ProgramFolderUsable(kProgram)) {
        return 1;
    }
    run::ReportUnreadableSettings(kProgram);
    try {
        return sendOnce();
    } catch (...) {
        // Only what escapes before the run has its log (reading the list) or the log itself.
        std::fprintf(
            stderr, "%s: %s\n", kProgram,
            platform::toUtf8(platform::exceptionMessage(std::current_exception())).c_str());
        return 1;
    }
}
