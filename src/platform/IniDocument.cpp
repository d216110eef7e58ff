/*
 * Parses profile bytes into sections that keep their lines verbatim, so bytes() gives them back as
 * they were, now ended by CR LF. Each section holds a hash index from lower-cased key to the line
 * of its first occurrence, and the document holds one from lower-cased section name to its first
 * section. Reads go through findSection and that key index; writes either replace a line in place
 * or go through insertLine, which keeps the line indexes right only because it inserts at or after
 * contentEnd. indexSections has to run again whenever sections are added or removed.
 */
#include "platform/IniDocument.h"

#include <optional>

#include "platform/IntegerText.h"

namespace platform {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Only blanks and tabs are trimmed; a line of nothing else gives an empty view.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// The section name of a header line, or nullopt for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    const auto content = trimmed(line);
    // The first non-blank character must be '['; text after the first ']' is ignored, so "[ Main ]
    // x" names "Main".
    if (content.empty() || content.front() != '[') {
        return std::nullopt;
    }
    const auto close = content.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trimmed(content.substr(1, close - 1));
}

// The key name of a value line, or nullopt for any other line.
std::optional<std::string_view> keyName(std::string_view line) {
    const auto equals = line.find('=');
    // A header that holds '=', such as "[a=b]", is no key line; "=x" gives the empty key.
    if (equals == std::string_view::npos || sectionName(line)) {
        return std::nullopt;
    }
    return trimmed(line.substr(0, equals));
}

// The value of a value line as a read sees it before the read limit: trimmed, and without a pair
// of matching quotes around it.
std::string_view valueOf(std::string_view line) {
    // Callers pass only lines that keyName accepted, so '=' is present. `k = "a b"` gives `a b`,
    // while `'x"` keeps both quotes because they differ.
    std::string_view value = trimmed(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

// The one headerless section always exists, so parse can always append to sections_.back().
IniDocument::IniDocument() : sections_(1) {}

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument document;
    // The flag makes bytes() write the mark again.
    if (bytes.starts_with(kByteOrderMark)) {
        document.byteOrderMark_ = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    while (!bytes.empty()) {
        auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // A last line without a newline is taken whole, and a final newline adds no empty line:
        // "a\nb\n" gives two lines.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        // Only a CR just before the LF goes; a CR elsewhere stays in the line.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // A repeated section gets its own Section as well; only the first of a name is indexed.
        if (sectionName(line)) {
            Section section;
            section.hasHeader = true;
            section.header = Text(line);
            document.sections_.push_back(std::move(section));
        } else {
            Section& last = document.sections_.back();
            // Lines are appended at the end, so `at` is never before contentEnd.
            document.insertLine(last, last.lines.size(), Text(line));
        }
    }
    document.indexSections();
    return document;
}

void IniDocument::insertLine(Section& section, std::size_t at, Text line) {
    if (const auto key = keyName(line)) {
        // try_emplace keeps the index of a key's first line, so a later duplicate is never read.
        section.keys.try_emplace(toLowerCp1250(*key), at);
    }
    // Blankness is tested before `line` is moved into the vector.
    const bool blank = trimmed(line).empty();
    section.lines.insert(section.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    if (!blank) {
        // Lines "a=1", "" give contentEnd 1; a key inserted at 1 makes it 2 and pushes the blank
        // line down.
        section.contentEnd = at + 1;
    }
}

void IniDocument::indexSections() {
    firstSection_.clear();
    // Index 0 is the headerless part and is skipped; every other header starts with '[' and holds
    // ']', so sectionName succeeds on it.
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        firstSection_.try_emplace(toLowerCp1250(*sectionName(sections_[i].header)), i);
    }
}

const IniDocument::Section* IniDocument::findSection(const Text& name) const {
    const auto found = firstSection_.find(toLowerCp1250(name));
    // The pointer stays valid only until sections_ changes.
    return found == firstSection_.end() ? nullptr : &sections_[found->second];
}

Text IniDocument::readString(const Text& section, const Text& key, const Text& defaultValue) const {
    const Section* found = findSection(section);
    if (!found) {
        return defaultValue;
    }
    const auto line = found->keys.find(toLowerCp1250(key));
    if (line == found->keys.end()) {
        return defaultValue;
    }
    // The cut to kMaxValueLength bytes comes after the quotes are removed.
    return Text(valueOf(found->lines[line->second]).substr(0, kMaxValueLength));
}

std::optional<Text> IniDocument::firstKeyAtReadLimit(const Text& section) const {
    const Section* found = findSection(section);
    if (!found) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < found->lines.size(); ++i) {
        const std::string_view line = found->lines[i];
        const auto key = keyName(line);
        // Only the first line of a key counts, as for a read.
        if (key && found->keys.at(toLowerCp1250(*key)) == i &&
            valueOf(line).size() >= kMaxValueLength) {
            return Text(*key);
        }
    }
    return std::nullopt;
}

std::int32_t IniDocument::readInteger(const Text& section, const Text& key,
                                      std::int32_t defaultValue) const {
    // Asks with an empty default, so the fallback for a missing key comes only from value_or.
    return parseInteger(readString(section, key, Text{})).value_or(defaultValue);
}

void IniDocument::writeString(const Text& section, const Text& key, const Text& value) {
    // "a\r\nb" is stored as "a"; a value without a line break stays whole.
    Text line = key + "=" + value.substr(0, value.find_first_of("\r\n"));
    const Text lowerKey = toLowerCp1250(key);
    const auto found = firstSection_.find(toLowerCp1250(section));
    if (found == firstSection_.end()) {
        Section added;
        added.hasHeader = true;
        added.header = "[" + section + "]";
        sections_.push_back(std::move(added));
        // The index is rebuilt before the line goes in, so the new section is found at once; its
        // only line goes in at 0.
        indexSections();
        insertLine(sections_.back(), 0, std::move(line));
        return;
    }
    Section& target = sections_[found->second];
    if (const auto existing = target.keys.find(lowerKey); existing != target.keys.end()) {
        // The key line keeps its place, so neither the key index nor contentEnd changes.
        target.lines[existing->second] = std::move(line);
        return;
    }
    // After the last line that is not blank.
    insertLine(target, target.contentEnd, std::move(line));
}

bool IniDocument::eraseSection(const Text& section) {
    const Text name = toLowerCp1250(section);
    const auto before = sections_.size();
    // The headerless part is never removed; every section of the name goes, duplicates included.
    std::erase_if(sections_, [&](const Section& s) {
        return s.hasHeader && toLowerCp1250(*sectionName(s.header)) == name;
    });
    if (sections_.size() == before) {
        return false;
    }
    // Removing sections shifts the later indexes, so the map is built anew.
    indexSections();
    return true;
}

std::string IniDocument::bytes() const {
    std::string out;
    if (byteOrderMark_) {
        out += kByteOrderMark;
    }
    for (const Section& section : sections_) {
        if (section.hasHeader) {
            // The header is written as it was read, with its own spacing.
            out += section.header;
            out += "\r\n";
        }
        for (const Text& line : section.lines) {
            out += line;
            out += "\r\n";
        }
    }
    return out;
}

} // namespace platform
