// The data file list: adding and removing files, checking them before a send, and storing the
// list in Settings.ini (count PocetSouboru in General, paths File0, File1, ... in Files).

#include <algorithm>
#include <string>

#include <QListWidget>

#include "Umain.h"
#include "Unitpom.h"
#include "platform/Paths.h"
#include "platform/qt/Modal.h"
#include "platform/qt/QtText.h"
#include "run/DataFileList.h"
#include "run/RunMessages.h"

using platform::cz;
using platform::modal;
using run::kMostListedFiles;

namespace {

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
        if (!path || !run::StorableInList(*path)) {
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
    return Run.CheckDataFile(badName);
}

std::int64_t TForm1::FileSizeOf(const Text& path) const {
    return run::FileSizeOf(path);
}

void TForm1::SaveFileList() {
    run::SaveFileList(ListItems());
}

void TForm1::LoadFileList() {
    for (const Text& item : run::StoredFileList()) {
        addListItem(item);
    }
}

Text TForm1::SettingsProblem() const {
    return run::SettingsProblem();
}

void TForm1::ButtonSaveClick() {
    // The list shown may be a cut reading of the stored one: storing it would lose the rest.
    if (const Text problem = SettingsProblem(); !problem.empty()) {
        modal().ShowMessage(problem);
        return;
    }
    if (!CheckSettingsComplete()) {
        modal().ShowMessage(run::SettingsIncompleteMessage());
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
