/*
 * Keeps the data file list in Settings.ini and checks the stored values before a run acts on them.
 * SaveFileList rewrites the count and the whole Files section in one change. StoredFileList reads
 * the count, capped at kMostListedFiles, and then keys File0 onward. SettingsProblem reports a
 * value or count that such a read would give cut or shortened. FileSizeOf measures a file by
 * seeking to its end.
 */
#include "run/DataFileList.h"

#include <algorithm>
#include <string>

#include "Unitpom.h"
#include "platform/Files.h"
#include "platform/TextFile.h"

namespace run {
namespace {

using platform::cz;

const Text kFilesSection = "Files";

// Keys are numbered from zero, so index 2 gives "File2".
Text fileKey(int index) {
    return "File" + std::to_string(index);
}

} // namespace

bool StorableInList(const Text& path) {
    // A path with a CR or LF is refused before its length is judged.
    return path.find_first_of("\r\n") == Text::npos && FitsSettingsStore(path);
}

std::int64_t FileSizeOf(const Text& path) {
    if (!platform::fileExists(path)) {
        return 0;
    }
    auto file = platform::TextFile::open(path, platform::TextFile::Mode::Read);
    if (!file || !file->seek(0, platform::TextFile::Origin::End)) {
        return 0;
    }
    const std::int64_t size = file->tell();
    file->close();
    // The end offset is the size; a negative tell is reported as 0.
    return std::max<std::int64_t>(size, 0);
}

void SaveFileList(const std::vector<Text>& items) {
    // The same steps as one erase and a write per key, in one rewrite of the file.
    ChangeSettings([&](platform::IniDocument& settings) {
        // Erasing first drops the keys of an earlier, longer list: saving 2 items after 5 leaves
        // no File2 to File4.
        settings.eraseSection(kFilesSection);
        // The count includes paths stored empty, so the indices stay aligned with items.
        settings.writeString(kGeneralSection, "PocetSouboru", std::to_string(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Cut, the path would name another file; stored empty it names none.
            const Text& item = StorableInList(items[i]) ? items[i] : Text{};
            settings.writeString(kFilesSection, fileKey(static_cast<int>(i)), item);
        }
    });
}

std::vector<Text> StoredFileList() {
    const platform::IniDocument settings = ReadAllSettings();
    const std::int32_t count =
        std::min(settings.readInteger(kGeneralSection, "PocetSouboru", 0), kMostListedFiles);
    std::vector<Text> items;
    items.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // A key that is missing reads as an empty item.
        items.push_back(settings.readString(kFilesSection, fileKey(i), ""));
    }
    return items;
}

Text SettingsProblem() {
    const platform::IniDocument settings = ReadAllSettings();
    for (const Text& section : {kGeneralSection, kFilesSection}) {
        // General is checked before Files, and only the first key at the limit is named.
        if (const auto key = settings.firstKeyAtReadLimit(section)) {
            return cz("Hodnota klíče ") + *key +
                   cz(" v souboru Settings.ini je delší, než program dokáže přečíst (nejvýše ") +
                   std::to_string(platform::IniDocument::kMaxValueLength - 1) +
                   cz(" znaků). \n\nOpravte prosím soubor Settings.ini.");
        }
    }
    const std::int32_t count = settings.readInteger(kGeneralSection, "PocetSouboru", 0);
    // The count is compared uncapped: 65536 is reported, while 65535 passes.
    if (count > kMostListedFiles) {
        return cz("Seznam v souboru Settings.ini má ") + std::to_string(count) +
               cz(" souborů (klíč PocetSouboru), program jich dokáže načíst nejvýše ") +
               std::to_string(kMostListedFiles) + cz(". \n\nOpravte prosím soubor Settings.ini.");
    }
    return {};
}

} // namespace run
