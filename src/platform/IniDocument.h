#pragma once
// The contents of a Windows profile (INI) file in memory, read and changed as the platform's
// profile functions do, and turned back into bytes.
//
// A line "[name]" opens a section (a "[" without a closing "]" is no header); a line
// "key=value" holds one value. Section and key names are matched without regard to letter case;
// names and values are trimmed of blanks and tabs, and a value enclosed in a pair of matching
// quotes loses them. The first section of a name and the first key of a name within it count.
// Lines ending in LF or CR LF are read, and a UTF-8 byte order mark at the start is passed over
// (and kept); `bytes` writes CR LF. Text is Windows-1250, byte for byte.
//
// Every look-up and every change of one key takes constant time on average, so a whole list of
// keys is read or written in time linear in the file's size.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"

namespace platform {

class IniDocument {
public:
    // The longest value a read returns, in bytes; longer values are cut. A value of this length
    // or more therefore cannot be told from a cut one: it is not stored, and one found in a file
    // is refused (`firstKeyAtReadLimit`).
    static constexpr std::size_t kMaxValueLength = 2047;

    // An empty document, as of a missing file.
    IniDocument();
    // The document that `bytes` hold.
    static IniDocument parse(std::string_view bytes);

    // The value of `key` in `section`; `defaultValue` when the section or the key is missing. A
    // key present with an empty value gives "".
    Text readString(const Text& section, const Text& key, const Text& defaultValue) const;

    // The name of the first key in the first section named `section`, as the file writes it,
    // whose value is kMaxValueLength bytes long or longer, so that a read gives it cut; nullopt
    // when there is none.
    std::optional<Text> firstKeyAtReadLimit(const Text& section) const;

    // The value read as a whole number (see parseInteger); `defaultValue` when it is missing or
    // is not a number in one of the accepted forms.
    std::int32_t readInteger(const Text& section, const Text& key, std::int32_t defaultValue) const;

    // Replaces the line of `key` where it stands, or adds the key after the last line of its
    // section that is not blank, or adds the section at the end. A value is one line: it is cut
    // at its first line break, so that it cannot add lines of its own.
    void writeString(const Text& section, const Text& key, const Text& value);

    // Removes every section named `section` with all its lines; false when there was none.
    bool eraseSection(const Text& section);

    // The document as a file's bytes, every line ended by CR LF.
    std::string bytes() const;

private:
    struct Section {
        bool hasHeader = false;  // false only for the lines before the first header
        Text header;             // the header line as it stands
        std::vector<Text> lines; // the lines after the header
        // Lower-case key name → index in `lines` of its first line.
        std::unordered_map<Text, std::size_t> keys;
        std::size_t contentEnd = 0; // one past the last line that is not blank
    };

    // Inserts `line` before line `at`, which is no earlier than section.contentEnd: only blank
    // lines move, and no key stands among them.
    void insertLine(Section& section, std::size_t at, Text line);
    void indexSections();
    const Section* findSection(const Text& name) const;

    bool byteOrderMark_ = false;
    std::vector<Section> sections_; // sections_[0] holds the lines before the first header
    // Lower-case section name → index in sections_ of the first section of that name.
    std::unordered_map<Text, std::size_t> firstSection_;
};

} // namespace platform
