// Disposal of the source files after a verified upload: deleting them, or moving them into a
// folder named by the date. Only a file whose whole content went into the delivered archive, and
// that has not changed since, is touched: anything else would lose data that was never sent.

#include <set>
#include <string>

#include "Umain.h"
#include "Unitpom.h"
#include "platform/Files.h"
#include "platform/Paths.h"

using platform::application;
using platform::cz;

namespace {

// "Probíhá mazání souborů - 3 souborů" and the like.
Text countLine(const char* activity, std::size_t count) {
    return cz(activity) + std::to_string(count) + cz(" souborů");
}

} // namespace

bool TForm1::disposable(const Text& path) {
    for (const PackedFile& packed : PackedFiles) {
        if (packed.path != path || !packed.whole) {
            continue;
        }
        if (packed.UnchangedSincePacking()) {
            return true;
        }
        WriteLog(cz("Soubor ") + path + cz(" se od zazipování změnil a zůstává na svém místě."),
                 true);
        return false;
    }
    WriteLog(cz("Soubor ") + path + cz(" nebyl celý odeslán a zůstává na svém místě."), true);
    return false;
}

bool TForm1::DeleteDataFiles() {
    const std::vector<Text> items = ListItems();
    const Text keptCaption = caption();
    setCaption(keptCaption + cz(" - probíhá mazání souborů"));
    WriteLog(countLine("Probíhá mazání souborů - ", items.size()), true);
    bool allDeleted = true;
    for (const Text& path : items) {
        application().ProcessMessages();
        if (!disposable(path) || !platform::deleteFile(path)) {
            allDeleted = false;
        }
    }
    setCaption(keptCaption);
    return allDeleted;
}

bool TForm1::MoveDataFiles() {
    const std::vector<Text> items = ListItems();
    const Text keptCaption = caption();
    setCaption(keptCaption + cz(" - probíhá přesun souborů"));
    WriteLog(countLine("Probíhá přesun souborů - ", items.size()), true);

    const Text baseFolder = ReadSetting("", "FilesMoveToDir", "");
    if (baseFolder.empty()) {
        WriteLog(cz("Není nastaven cílový adresář pro přesun."), true);
        setCaption(keptCaption);
        return false;
    }
    // Nothing goes between the setting and the date: the dialog stores the folder with its
    // trailing separator.
    const Text target = baseFolder + DatedName() + platform::kPathSeparator;
    if (!platform::folderExists(target)) {
        platform::createFolder(target);
    }
    if (!platform::folderExists(target)) {
        WriteLog(cz("Cílový adresář \"") + target + cz("\" se nepodařilo vytvořit. "), true);
        setCaption(keptCaption);
        return false;
    }

    bool allMoved = true;
    std::set<Text> movedHere; // target paths of this run: a later file of the same name stays
    for (const Text& path : items) {
        application().ProcessMessages();
        if (!disposable(path)) {
            allMoved = false;
            continue;
        }
        const Text copy = target + platform::fileNamePart(path);
        if (movedHere.contains(copy)) {
            WriteLog(cz("Soubor ") + path +
                         cz(" má stejný název jako soubor přesunutý před ním a zůstává na svém "
                            "místě."),
                     true);
            allMoved = false;
            continue;
        }
        // A file that already lies in the target folder (listed there, or through a link) is
        // where it should be: copying it over itself and deleting it would lose it.
        const auto identity = platform::fileIdentity(path);
        if (identity && identity == platform::fileIdentity(copy)) {
            movedHere.insert(copy);
            continue;
        }
        // The source goes only once its copy is whole on the disk.
        if (!platform::copyFile(path, copy)) {
            allMoved = false;
            continue;
        }
        movedHere.insert(copy);
        if (!platform::deleteFile(path)) {
            allMoved = false;
        }
    }
    setCaption(keptCaption);
    return allMoved;
}
