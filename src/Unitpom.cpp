/*
 * Settings.ini in the program's folder, reached through free functions that each build a new
 * IniFile with settingsFile and perform one read or write on it. An empty section name is mapped
 * to General on the way in. CheckSettingsComplete builds on ReadSetting to decide whether the keys
 * a connection needs are present.
 */
#include "Unitpom.h"

#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

// The folder is worked out anew at every access.
platform::IniFile settingsFile() {
    return platform::IniFile(SettingsFilePath());
}

// Returns a reference to either the caller's argument or the global kGeneralSection, so no copy is
// made, and the result lives only as long as `section`.
const Text& sectionOrGeneral(const Text& section) {
    return section.empty() ? kGeneralSection : section;
}

} // namespace

bool FitsSettingsStore(const Text& value) {
    // The comparison is strict, so a value exactly at the limit fails as well.
    return value.size() < platform::IniDocument::kMaxValueLength;
}

Text SettingsFilePath() {
    return platform::programFolder() + "Settings.ini";
}

Text ReadSetting(const Text& section, const Text& key, const Text& defaultValue) {
    return settingsFile().readString(sectionOrGeneral(section), key, defaultValue);
}

void WriteSetting(const Text& section, const Text& key, const Text& value) {
    settingsFile().writeString(sectionOrGeneral(section), key, value);
}

std::int32_t ReadSettingInt(const Text& key, std::int32_t defaultValue) {
    return settingsFile().readInteger(kGeneralSection, key, defaultValue);
}

void WriteSettingInt(const Text& key, std::int32_t value) {
    settingsFile().writeInteger(kGeneralSection, key, value);
}

void EraseSettingsSection(const Text& section) {
    auto file = settingsFile();
    // Erasing from a missing file returns here, before the IniFile is asked to change anything.
    if (!platform::fileExists(file.fileName())) {
        return;
    }
    file.eraseSection(sectionOrGeneral(section));
}

platform::IniDocument ReadAllSettings() {
    return settingsFile().read();
}

void ChangeSettings(const std::function<void(platform::IniDocument&)>& change) {
    settingsFile().update(change);
}

bool CheckSettingsComplete() {
    // The default is empty, so a missing key and an empty one both count as absent.
    const auto present = [](const char* key) { return !ReadSetting("", key, "").empty(); };
    if (!present("FTPServer") || !present("Login") || !present("Heslo") || !present("Proxy")) {
        return false;
    }
    // Byte for byte: a Proxy of "00" counts as on here, although it reads as the integer 0.
    if (ReadSetting("", "Proxy", "") == "0") {
        return true;
    }
    return present("ProxyAdresa") && present("ProxyPort");
}
