/*
 * Reads and rewrites one INI file through IniDocument: every read opens and parses the whole file
 * again, and every change runs readForChange, an edit of the document, then replace. readForChange
 * tells a missing file, which gives an empty document, from one that cannot be read, which throws.
 * replace writes beside the final target of the path's links through a FileReplacement and turns
 * any failure into an EIniFileException with the system's reason.
 */
#include "platform/IniFile.h"

#include <cerrno>
#include <optional>

#include "platform/FileHandle.h"
#include "platform/FileReplacement.h"
#include "platform/Files.h"
#include "platform/SystemError.h"

namespace platform {
namespace {

// The whole file, or nullopt (errno set) when it is missing or cannot be read.
std::optional<std::string> readWhole(const Text& path) {
    const FileHandle handle = openFileForReading(path);
    if (handle == kNoFileHandle) {
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const auto n = readFile(handle, buffer, sizeof buffer);
        if (!n) {
            // errno is kept because readForChange tests it to tell a missing file from an
            // unreadable one.
            closeKeepingErrno(handle);
            return std::nullopt;
        }
        if (*n == 0) {
            break;
        }
        content.append(buffer, *n);
    }
    closeFile(handle);
    return content;
}

// The refusal of a change of `path`, with the system's reason.
EIniFileException refusal(const Text& path, const Text& reason) {
    return EIniFileException(cz("Nastavení nelze uložit do souboru ") + path + " (" + reason +
                             cz("). \n\nZkontrolujte prosím právo zapisovat do souboru a do "
                                "adresáře programu."));
}

} // namespace

IniDocument IniFile::read() const {
    const auto content = readWhole(path_);
    // A missing or unreadable file both read as an empty document.
    return content ? IniDocument::parse(*content) : IniDocument();
}

Text IniFile::readString(const Text& section, const Text& key, const Text& defaultValue) const {
    return read().readString(section, key, defaultValue);
}

std::int32_t IniFile::readInteger(const Text& section, const Text& key,
                                  std::int32_t defaultValue) const {
    return read().readInteger(section, key, defaultValue);
}

IniDocument IniFile::readForChange() const {
    if (const auto content = readWhole(path_)) {
        return IniDocument::parse(*content);
    }
    // Only ENOENT counts as missing; any other failure would replace the file with less than it
    // holds, so it is refused.
    if (errno != ENOENT) {
        throw refusal(path_, systemReason(errno));
    }
    return {};
}

void IniFile::replace(const IniDocument& document) const {
    // Resolving first makes the replacement land beside the links' final target, so the links
    // themselves stay.
    const Text target = resolveLinks(path_);
    // Checked before anything is written.
    if (isReadOnlyFile(target)) {
        throw refusal(path_, cz("soubor je jen pro čtení"));
    }
    // The replaced file keeps its permissions and owner.
    auto replacement = FileReplacement::begin(target);
    const std::string bytes = document.bytes();
    // The steps run in order and stop at the first failure, whose errno gives the reason in the
    // message.
    const bool ok = replacement && replacement->write(bytes.data(), bytes.size()) &&
                    replacement->keepPermissionsOfTarget() && replacement->commit();
    if (!ok) {
        throw refusal(path_, systemReason(errno));
    }
}

void IniFile::writeString(const Text& section, const Text& key, const Text& value) {
    update([&](IniDocument& document) { document.writeString(section, key, value); });
}

void IniFile::writeInteger(const Text& section, const Text& key, std::int32_t value) {
    // std::to_string writes -5 as "-5".
    writeString(section, key, std::to_string(value));
}

void IniFile::eraseSection(const Text& section) {
    IniDocument document = readForChange();
    // An unchanged document is not written back, so a missing file is not created; an unreadable
    // file still throws.
    if (document.eraseSection(section)) {
        replace(document);
    }
}

void IniFile::update(const std::function<void(IniDocument&)>& change) {
    IniDocument document = readForChange();
    // If `change` throws, replace never runs and the file stays as it was.
    change(document);
    replace(document);
}

} // namespace platform
