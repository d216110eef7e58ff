// The checks before a send: the listed files, which must exist and hold data, and gpg.exe.

#include <cstddef>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "run/DataFileList.h"
#include "run/SendRun.h"

namespace run {

using platform::cz;

int SendRun::CheckDataFile(Text& badName) {
    missingAtCheck_.clear();
    const auto items = listedFiles_();
    if (items.empty()) {
        return 0;
    }
    int outcome = 1;
    std::size_t missing = 0;
    std::size_t empty = 0;
    for (const Text& path : items) {
        // A path that cannot be stored again (from a damaged Settings.ini) is never taken.
        if (!StorableInList(path) || !platform::fileExists(path)) {
            badName = path;
            missingAtCheck_.insert(path);
            Log.WriteLog(cz("Soubor ") + path + cz(" neexistuje."), true);
            outcome = 2;
            ++missing;
        } else if (FileSizeOf(path) == 0) {
            badName = path;
            Log.WriteLog(cz("Soubor ") + path + cz(" má nulovou velikost."), true);
            outcome = 2;
            ++empty;
        }
    }
    if (missing == items.size() || empty == items.size()) {
        Log.WriteLog(cz("Všechny zadané soubory neexistují nebo mají nulovou velikost. Odesílání "
                        "dat je zrušeno. "),
                     true);
        return 3;
    }
    return outcome;
}

Text SendRun::GpgPath() {
    return platform::programFolder() + "gpg.exe";
}

bool SendRun::GpgPresent() {
    return platform::fileExists(GpgPath());
}

} // namespace run
