#pragma once
// A Windows profile (INI) file, read and written as the platform's profile functions do (the
// rules of names, values and lines are those of IniDocument).
//
// The file is opened and closed for every access; nothing is cached. Every change rewrites the
// file through a FileReplacement, so a reader never sees half a file and a failed write leaves
// the old one; a new file is readable by its owner only, a replaced one keeps its mode (and, where
// the system allows, its owner). A file reached through symbolic links is written through them:
// the new file is made beside the links' final target and renamed over it.
//
// A change is refused when the file exists but cannot be read (it would be replaced by what
// little was understood of it), is no regular file, or has the owner's write bit cleared (the
// read-only attribute: it holds for every user, root included).

#include <cstdint>
#include <functional>

#include "platform/Exception.h"
#include "platform/IniDocument.h"
#include "platform/Text.h"

namespace platform {

// Raised when a write or an erase is refused. Its message, in Czech, names the file and the
// system's reason: "Nastavení nelze uložit do souboru " + path + " (" + reason + "). " and a
// line that asks the user to check the right to write there.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class IniFile {
public:
    explicit IniFile(Text path) : path_(std::move(path)) {}

    const Text& fileName() const { return path_; }

    // Every value as one read of the file sees it; an empty document when the file is missing or
    // cannot be read.
    IniDocument read() const;

    // The value of `key` in `section`; `defaultValue` when the file, the section or the key is
    // missing or the file cannot be read. A key present with an empty value gives "".
    Text readString(const Text& section, const Text& key, const Text& defaultValue) const;

    // The value read as a whole number (see parseInteger); `defaultValue` when it is missing or
    // is not a number in one of the accepted forms.
    std::int32_t readInteger(const Text& section, const Text& key, std::int32_t defaultValue) const;

    // Writes one value (IniDocument::writeString), creating the file when it is missing. Throws
    // EIniFileException.
    void writeString(const Text& section, const Text& key, const Text& value);

    // Writes `value` in decimal, with a minus sign when negative. Throws EIniFileException.
    void writeInteger(const Text& section, const Text& key, std::int32_t value);

    // Removes every section named `section` with all its keys. Nothing happens when the file or
    // the section does not exist. Throws EIniFileException.
    void eraseSection(const Text& section);

    // Several changes with one read and one rewrite: `change` edits the document that the file
    // holds (an empty one for a missing file), and the file is then replaced by the result as a
    // whole, so that an interrupted update leaves the old file. Throws EIniFileException, and
    // whatever `change` throws (the file then stays as it was).
    void update(const std::function<void(IniDocument&)>& change);

private:
    IniDocument readForChange() const;
    void replace(const IniDocument& document) const;

    Text path_;
};

} // namespace platform
