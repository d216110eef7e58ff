// bench_filelist [COUNT...]: stores a data file list of COUNT paths in Settings.ini with
// SaveFileList and loads it into a fresh main window with LoadFileList, in a temporary program
// folder on Qt's offscreen platform. Prints the seconds of each, per count (default 1000 and
// 10000). With --damaged it also times the load and save of a Settings.ini whose
// PocetSouboru holds 2147483647 while only two File keys exist, and the next load of what that
// save stored.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QListWidget>

#include "Timing.h"
#include "Umain.h"
#include "platform/Paths.h"
#include "platform/qt/Application.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

namespace {

using bench::Clock;
using bench::secondsSince;

void timeList(int count) {
    testsupport::TempFolder programFolder;
    platform::setProgramFolderForTesting(programFolder.path());
    TForm1 saver(nullptr, {});
    for (int i = 0; i < count; ++i) {
        saver.ListFiles->addItem(QString("/srv/data/received/file-%1.dbf").arg(i));
    }
    auto start = Clock::now();
    saver.SaveFileList();
    const double save = secondsSince(start);

    TForm1 loader(nullptr, {});
    start = Clock::now();
    loader.LoadFileList();
    const double load = secondsSince(start);
    std::printf("%6d files: save %8.3f s, load %8.3f s (%d items loaded)\n", count, save, load,
                loader.ListFiles->count());
    platform::setProgramFolderForTesting("");
}

void timeDamagedCount() {
    testsupport::TempFolder programFolder;
    platform::setProgramFolderForTesting(programFolder.path());
    testsupport::writeBytes(programFolder.file("Settings.ini"),
                            "[General]\r\nPocetSouboru=2147483647\r\n[Files]\r\nFile0=/a\r\n"
                            "File1=/b\r\n");
    TForm1 form(nullptr, {});
    auto start = Clock::now();
    form.LoadFileList();
    const double load = secondsSince(start);
    start = Clock::now();
    form.SaveFileList();
    const double save = secondsSince(start);
    TForm1 again(nullptr, {});
    start = Clock::now();
    again.LoadFileList();
    const double reload = secondsSince(start);
    std::printf("damaged count: load %8.3f s (%d items), save %8.3f s, Settings.ini %zu bytes, "
                "load again %8.3f s\n",
                load, form.ListFiles->count(), save,
                testsupport::readBytes(programFolder.file("Settings.ini")).size(), reload);
    platform::setProgramFolderForTesting("");
}

} // namespace

int main(int argc, char** argv) {
    platform::Application::UseOffscreenPlatform();
    platform::Application application(argc, argv);
    std::vector<int> counts;
    bool damaged = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--damaged") == 0) {
            damaged = true;
        } else {
            counts.push_back(std::atoi(argv[i]));
        }
    }
    if (counts.empty() && !damaged) {
        counts = {1000, 10000};
    }
    for (const int count : counts) {
        timeList(count);
    }
    if (damaged) {
        timeDamagedCount();
    }
    return 0;
}
