// The data file list: adding and removing files, checking them before a send, and storing the
// list in Settings.ini (count PocetSouboru in General, paths File0, File1, ... in Files).

#include <algorithm>
#include <string>

#include <QListWidget>

#include "Umain.h"
#include "UmainMessages.h"
#include "Unitpom.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/qt/Modal.h"
#include "platform/qt/QtText.h"

using platform::cz;
using platform::modal;

namespace {

const Text kFilesSection = "Files";

// No archive holds more entries. A longer list is refused when files are added; a larger stored
// count is a damaged file, of which only this many keys are read (reading 2^31 would keep an
// unattended run busy for hours), and the run and the save button stop at it.
constexpr std::int32_t kMostListedFiles = 65535;

Text fileKey(int index) {
    return "File" + std::to_string(index);
}

// Blanks and control characters off both ends.
Text trimmed(const Text& text) {
    const auto isPadding = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    auto first = std::find_if_not(text.begin(), text.end(), isPadding);
    auto last = std::find_if_not(text.rbegin(), text.rend(), isPadding).base();
    return first < last ? Text(first, last) : Text{};
}

// The folder part of a chosen file as Qt gives it, without a trailing separator unless it is
// the root.
QString folderOf(const QString& path) {
    const auto last = path.lastIndexOf(QLatin1Char(platform::kPathSeparator));
    if (last < 0) {
        return {};
    }
    return last == 0 ? path.left(1) : path.left(last);
}

// A path that Settings.ini would give back cut, naming another file: one with a line break (a
// value is one line) or one at or over the store's read limit.
bool unstorable(const Text& path) {
    return path.find_first_of("\r\n") != Text::npos || !FitsSettingsStore(path);
}

Text refusedPathsMessage(const QStringList& refused) {
    Text message = refused.size() == 1
                       ? cz("Soubor nelze přidat do seznamu, jeho cesta je příliš dlouhá nebo "
                            "obsahuje znaky, které program neumí uložit:")
                       : cz("Soubory nelze přidat do seznamu, jejich cesty jsou příliš dlouhé "
                            "nebo obsahují znaky, které program neumí uložit:");
    for (QString path : refused) {
        // Each path on a line of its own: its own line breaks show as "?".
        path.replace(QLatin1Char('\r'), QLatin1Char('?'))
            .replace(QLatin1Char('\n'), QLatin1Char('?'));
        message += "\n" + platform::fromQStringLossy(path);
    }
    return message;
}

} // namespace

void TForm1::ButtonAddFilesClick() {
    const Text fallbackFolder = platform::currentFolder();
    OpenDialog.Title = cz("Přidat soubor(y) do seznamu...");
    OpenDialog.InitialDir = ReadSetting("", "LastFolder", fallbackFolder);
    if (!OpenDialog.Execute()) {
        return;
    }
    const QStringList& chosen = OpenDialog.Files();
    QStringList refused;
    std::size_t overTheLimit = 0;
    for (const QString& file : chosen) {
        // A path that Windows-1250 cannot hold could be neither stored nor opened again.
        const auto path = platform::fromQString(file);
        if (!path || unstorable(*path)) {
            refused.append(file);
        } else if (FileInList(*path)) {
            continue;
        } else if (ListFiles->count() >= kMostListedFiles) {
            ++overTheLimit; // the list would be stored and read back shorter than it is
        } else {
            addListItem(*path);
        }
    }
    if (!chosen.isEmpty()) {
        if (const auto folder = platform::fromQString(folderOf(chosen.constFirst()))) {
            WriteSetting("", "LastFolder", *folder);
        }
    }
    if (!refused.isEmpty()) {
        modal().ShowMessage(refusedPathsMessage(refused));
    }
    if (overTheLimit > 0) {
        modal().ShowMessage(cz("Seznam může obsahovat nejvýše ") +
                            std::to_string(kMostListedFiles) + cz(" souborů. Nepřidané soubory: ") +
                            std::to_string(overTheLimit) + ".");
    }
}

void TForm1::ButtonRemoveFilesClick() {
    int index = 0;
    while (index < ListFiles->count()) {
        if (ListFiles->item(index)->isSelected()) {
            delete ListFiles->takeItem(index);
        } else {
            ++index;
        }
    }
}

bool TForm1::FileInList(const Text& path) const {
    const Text wanted = trimmed(path);
    const auto items = ListItems();
    return std::find(items.begin(), items.end(), wanted) != items.end();
}

int TForm1::CheckDataFile(Text& badName) {
    missingAtCheck_.clear();
    const auto items = ListItems();
    if (items.empty()) {
        return 0;
    }
    int outcome = 1;
    std::size_t missing = 0;
    std::size_t empty = 0;
    for (const Text& path : items) {
        // A path that cannot be stored again (from a damaged Settings.ini) is never taken.
        if (unstorable(path) || !platform::fileExists(path)) {
            badName = path;
            missingAtCheck_.insert(path);
            WriteLog(cz("Soubor ") + path + cz(" neexistuje."), true);
            outcome = 2;
            ++missing;
        } else if (FileSizeOf(path) == 0) {
            badName = path;
            WriteLog(cz("Soubor ") + path + cz(" má nulovou velikost."), true);
            outcome = 2;
            ++empty;
        }
    }
    if (missing == items.size() || empty == items.size()) {
        WriteLog(cz("Všechny zadané soubory neexistují nebo mají nulovou velikost. Odesílání dat "
                    "je zrušeno. "),
                 true);
        return 3;
    }
    return outcome;
}

std::int64_t TForm1::FileSizeOf(const Text& path) const {
    if (!platform::fileExists(path)) {
        return 0;
    }
    auto file = platform::TextFile::open(path, platform::TextFile::Mode::Read);
    if (!file || !file->seek(0, platform::TextFile::Origin::End)) {
        return 0;
    }
    const std::int64_t size = file->tell();
    file->close();
    return std::max<std::int64_t>(size, 0);
}

void TForm1::SaveFileList() {
    const auto items = ListItems();
    // The same steps as one erase and a write per key, in one rewrite of the file.
    ChangeSettings([&](platform::IniDocument& settings) {
        settings.eraseSection(kFilesSection);
        settings.writeString(kGeneralSection, "PocetSouboru", std::to_string(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Cut, the path would name another file; stored empty it names none.
            const Text& item = unstorable(items[i]) ? Text{} : items[i];
            settings.writeString(kFilesSection, fileKey(static_cast<int>(i)), item);
        }
    });
}

void TForm1::LoadFileList() {
    const platform::IniDocument settings = ReadAllSettings();
    const std::int32_t count =
        std::min(settings.readInteger(kGeneralSection, "PocetSouboru", 0), kMostListedFiles);
    for (int i = 0; i < count; ++i) {
        addListItem(settings.readString(kFilesSection, fileKey(i), ""));
    }
}

Text TForm1::SettingsProblem() const {
    const platform::IniDocument settings = ReadAllSettings();
    for (const Text& section : {kGeneralSection, kFilesSection}) {
        if (const auto key = settings.firstKeyAtReadLimit(section)) {
            return cz("Hodnota klíče ") + *key +
                   cz(" v souboru Settings.ini je delší, než program dokáže přečíst (nejvýše ") +
                   std::to_string(platform::IniDocument::kMaxValueLength - 1) +
                   cz(" znaků). \n\nOpravte prosím soubor Settings.ini.");
        }
    }
    const std::int32_t count = settings.readInteger(kGeneralSection, "PocetSouboru", 0);
    if (count > kMostListedFiles) {
        return cz("Seznam v souboru Settings.ini má ") + std::to_string(count) +
               cz(" souborů (klíč PocetSouboru), program jich dokáže načíst nejvýše ") +
               std::to_string(kMostListedFiles) + cz(". \n\nOpravte prosím soubor Settings.ini.");
    }
    return {};
}

void TForm1::ButtonSaveClick() {
    // The list shown may be a cut reading of the stored one: storing it would lose the rest.
    if (const Text problem = SettingsProblem(); !problem.empty()) {
        modal().ShowMessage(problem);
        return;
    }
    if (!CheckSettingsComplete()) {
        modal().ShowMessage(SettingsIncompleteMessage());
        return;
    }
    WriteLog(cz("Kontrola GNU PG"), true);
    if (!GpgPresent()) {
        modal().ShowMessage(cz("Program \"gpg.exe\" nebyl nalezen v adresáři aplikace.\n\n"));
        return;
    }
    Text badName;
    switch (CheckDataFile(badName)) {
    case 0:
        modal().ShowMessage(cz("V seznamu nejsou žádné soubory."));
        return;
    case 2:
        if (!modal().AskYesNo(cz("Soubor ") + badName +
                                  cz(" neexistuje nebo má nulovou velikost. \n\nPřejete si "
                                     "přestro konfiguraci uložit ?"),
                              cz("Uložit konfiguraci"))) {
            return;
        }
        break;
    default:
        break;
    }
    SaveFileList();
    modal().ShowMessage(cz("Nastavení programu uloženo."));
}
