// Disposal of the source files after a verified upload: deleting them, or moving them into a
// folder named by the run's date. Only a file whose whole content went into the delivered
// archive, and that has not changed since, is touched: anything else would lose data that was
// never sent.
//
// A move is a rename wherever the target lies on the source's file system, so that 65,535 files
// move in moments and a killed run leaves each file whole in one place or the other. Across file
// systems each file is copied and flushed; the target folder is flushed once, and only then are
// those sources deleted, so that no crash can find a file in neither place. Folders are flushed
// once per run, not per file.

#include <cerrno>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Unitpom.h"
#include "platform/FileReplacement.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "run/SendRun.h"

namespace run {
namespace {

using platform::cz;

// "Probíhá mazání souborů - 3 souborů" and the like.
Text countLine(const char* activity, std::size_t count) {
    return cz(activity) + std::to_string(count) + cz(" souborů");
}

} // namespace

bool SendRun::disposeEach(const std::vector<Text>& items,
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
        window_.Pump();
        const auto found = packed.find(path);
        if (!disposable(path, found == packed.end() ? nullptr : found->second) || !dispose(path)) {
            all = false;
        }
    }
    return all;
}

bool SendRun::disposable(const Text& path, const PackedFile* packed) {
    if (packed != nullptr && packed->UnchangedSincePacking()) {
        return true;
    }
    // A file that is gone is not said to stay in its place.
    const bool exists = platform::fileExists(path);
    const char* why = packed == nullptr
                          ? (exists ? " nebyl celý odeslán a zůstává na svém místě."
                                    : " nebyl odeslán a neexistuje.")
                          : (exists ? " se od zazipování změnil a zůstává na svém místě."
                                    : " byl odeslán, ale od zazipování zmizel.");
    Log.WriteLog(cz("Soubor ") + path + cz(why), true);
    return false;
}

bool SendRun::DeleteDataFiles() {
    const std::vector<Text> items = listedFiles_();
    const Text keptCaption = window_.Caption();
    window_.SetCaption(keptCaption + cz(" - probíhá mazání souborů"));
    Log.WriteLog(countLine("Probíhá mazání souborů - ", items.size()), true);
    const bool allDeleted = disposeEach(items, [this](const Text& path) {
        if (platform::deleteFile(path)) {
            return true;
        }
        Log.WriteLog(cz("Soubor ") + path + cz(" se nepodařilo smazat (") +
                         platform::systemReason(errno) + ").",
                     true);
        return false;
    });
    window_.SetCaption(keptCaption);
    return allDeleted;
}

bool SendRun::MoveDataFiles() {
    const std::vector<Text> items = listedFiles_();
    const Text keptCaption = window_.Caption();
    window_.SetCaption(keptCaption + cz(" - probíhá přesun souborů"));
    Log.WriteLog(countLine("Probíhá přesun souborů - ", items.size()), true);
    const bool allMoved = moveIntoDatedFolder(items);
    window_.SetCaption(keptCaption);
    return allMoved;
}

void SendRun::removeLeftoverCopies(const Text& folder, const std::vector<Text>& items) {
    // A copy is made under its target's name + "." + six letters or digits and renamed when it
    // is whole; a killed move leaves it under that name. Only such names of listed files count,
    // and never a name that is itself listed.
    std::unordered_set<Text> names;
    std::unordered_set<Text> stems;
    for (const Text& path : items) {
        names.insert(platform::fileNamePart(path));
        stems.insert(platform::FileReplacement::TemporaryNameStem(platform::fileNamePart(path)));
    }
    for (const Text& entry : platform::folderEntries(folder).value_or(std::vector<Text>{})) {
        const auto stem = platform::FileReplacement::StemOfTemporaryName(entry);
        if (stem && stems.contains(*stem) && !names.contains(entry) &&
            platform::deleteFile(folder + entry)) {
            Log.WriteLog(cz("Smazána nedokončená kopie ") + folder + entry +
                             cz(" z přerušeného přesunu."),
                         true);
        }
    }
}

bool SendRun::moveIntoDatedFolder(const std::vector<Text>& items) {
    const Text baseFolder = ReadSetting("", "FilesMoveToDir", "");
    if (baseFolder.empty()) {
        Log.WriteLog(cz("Není nastaven cílový adresář pro přesun."), true);
        return false;
    }
    // Nothing goes between the setting and the date: the dialog stores the folder with its
    // trailing separator. A folder that another process made meanwhile is as good as our own.
    const Text target = baseFolder + RunDate + platform::kPathSeparator;
    if (!platform::folderExists(target) && !platform::createFolder(target) &&
        !platform::folderExists(target)) {
        Log.WriteLog(cz("Cílový adresář \"") + target + cz("\" se nepodařilo vytvořit. "), true);
        return false;
    }
    removeLeftoverCopies(target, items);

    std::set<Text> movedHere; // target paths of this run: a later file of the same name stays
    std::vector<Text> copiedSources; // copied across file systems, deleted once the copies last
    std::set<Text> sourceFolders;    // folders whose entries changed, flushed at the end
    const auto failed = [this](const Text& path, const char* what, const Text& to) {
        Log.WriteLog(cz("Soubor ") + path + cz(what) + to + " (" + platform::systemReason(errno) +
                         ").",
                     true);
        return false;
    };
    bool all = disposeEach(items, [&](const Text& path) {
        const Text moved = target + platform::fileNamePart(path);
        if (movedHere.contains(moved)) {
            Log.WriteLog(cz("Soubor ") + path +
                             cz(" má stejný název jako soubor přesunutý před ním a zůstává na svém "
                                "místě."),
                         true);
            return false;
        }
        // A file that already lies in the target folder (listed there, or through a link) is
        // where it should be: moving it over itself could lose it.
        const auto identity = platform::fileIdentity(path);
        if (identity && identity == platform::fileIdentity(moved)) {
            movedHere.insert(moved);
            return true;
        }
        if (platform::moveFileReplacing(path, moved)) {
            movedHere.insert(moved);
            sourceFolders.insert(platform::folderWithSeparator(path));
            return true;
        }
        if (errno != EXDEV) {
            return failed(path, " se nepodařilo přesunout do ", target);
        }
        if (!platform::copyFile(path, moved, platform::FolderFlush::Later)) {
            return failed(path, " se nepodařilo zkopírovat do ", target);
        }
        movedHere.insert(moved);
        copiedSources.push_back(path);
        return true;
    });

    // The copies and renames are on the disk before any copied source goes.
    if (!platform::syncFolder(target)) {
        Log.WriteLog(cz("Cílový adresář \"") + target + cz("\" se nepodařilo zapsat na disk (") +
                         platform::systemReason(errno) +
                         cz("); zkopírované soubory zůstávají i na "
                            "svém místě."),
                     true);
        return false;
    }
    for (const Text& path : copiedSources) {
        if (platform::deleteFile(path)) {
            sourceFolders.insert(platform::folderWithSeparator(path));
        } else {
            all = false;
            Log.WriteLog(cz("Soubor ") + path + cz(" byl zkopírován do ") + target +
                             cz(", ale nepodařilo se jej smazat (") +
                             platform::systemReason(errno) + ").",
                         true);
        }
    }
    for (const Text& folder : sourceFolders) {
        platform::syncFolder(folder);
    }
    return all;
}

} // namespace run
