// Disposal of the source files after a verified upload: deleting them, or moving them into a
// folder named by the date. Only a file whose whole content went into the delivered archive, and
// that has not changed since, is touched: anything else would lose data that was never sent.

#include <set>
#include <string>
#include <unordered_map>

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

bool TForm1::disposeEach(const std::vector<Text>& items,
                         const std::function<bool(const Text&)>& dispose) {
    // The first whole record of each path, found once rather than by a search per file.
    std::unordered_map<Text, const PackedFile*> packed;
    for (const PackedFile& file : PackedFiles) {
        if (file.whole) {
            packed.try_emplace(file.path, &file);
        }
    }
    bool all = true;
    for (const Text& path : items) {
        application().ProcessMessages();
        const auto found = packed.find(path);
        if (!disposable(path, found == packed.end() ? nullptr : found->second) || !dispose(path)) {
            all = false;
        }
    }
    return all;
}

bool TForm1::disposable(const Text& path, const PackedFile* packed) {
    if (packed == nullptr) {
        WriteLog(cz("Soubor ") + path + cz(" nebyl celý odeslán a zůstává na svém místě."), true);
        return false;
    }
    if (!packed->UnchangedSincePacking()) {
        WriteLog(cz("Soubor ") + path + cz(" se od zazipování změnil a zůstává na svém místě."),
                 true);
        return false;
    }
    return true;
}

bool TForm1::DeleteDataFiles() {
    const std::vector<Text> items = ListItems();
    const Text keptCaption = caption();
    setCaption(keptCaption + cz(" - probíhá mazání souborů"));
    WriteLog(countLine("Probíhá mazání souborů - ", items.size()), true);
    const bool allDeleted =
        disposeEach(items, [](const Text& path) { return platform::deleteFile(path); });
    setCaption(keptCaption);
    return allDeleted;
}

bool TForm1::MoveDataFiles() {
    const std::vector<Text> items = ListItems();
    const Text keptCaption = caption();
    setCaption(keptCaption + cz(" - probíhá přesun souborů"));
    WriteLog(countLine("Probíhá přesun souborů - ", items.size()), true);
    const bool allMoved = moveIntoDatedFolder(items);
    setCaption(keptCaption);
    return allMoved;
}

bool TForm1::moveIntoDatedFolder(const std::vector<Text>& items) {
    const Text baseFolder = ReadSetting("", "FilesMoveToDir", "");
    if (baseFolder.empty()) {
        WriteLog(cz("Není nastaven cílový adresář pro přesun."), true);
        return false;
    }
    // Nothing goes between the setting and the date: the dialog stores the folder with its
    // trailing separator. A folder that another process made meanwhile is as good as our own.
    const Text target = baseFolder + DatedName() + platform::kPathSeparator;
    if (!platform::folderExists(target) && !platform::createFolder(target) &&
        !platform::folderExists(target)) {
        WriteLog(cz("Cílový adresář \"") + target + cz("\" se nepodařilo vytvořit. "), true);
        return false;
    }

    std::set<Text> movedHere; // target paths of this run: a later file of the same name stays
    return disposeEach(items, [&](const Text& path) {
        const Text copy = target + platform::fileNamePart(path);
        if (movedHere.contains(copy)) {
            WriteLog(cz("Soubor ") + path +
                         cz(" má stejný název jako soubor přesunutý před ním a zůstává na svém "
                            "místě."),
                     true);
            return false;
        }
        // A file that already lies in the target folder (listed there, or through a link) is
        // where it should be: copying it over itself and deleting it would lose it.
        const auto identity = platform::fileIdentity(path);
        if (identity && identity == platform::fileIdentity(copy)) {
            movedHere.insert(copy);
            return true;
        }
        // The source goes only once its copy is whole on the disk.
        if (!platform::copyFile(path, copy)) {
            return false;
        }
        movedHere.insert(copy);
        return platform::deleteFile(path);
    });
}
