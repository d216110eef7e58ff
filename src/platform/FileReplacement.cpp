// What every system's replacement shares: the temporary names, the writes and the order of the
// commit. Making, renaming and discarding the temporary file is per system (posix/ and
// win/FileReplacement.cpp).
#include "platform/FileReplacement.h"

#include <algorithm>
#include <cerrno>

#include "platform/FileFaults.h"
#include "platform/Files.h"

namespace platform {
namespace {

// Temporary names add seven characters to the target's name; a long name is shortened first (to
// this many bytes of UTF-8, at a character's boundary) so that the result stays within the file
// system's 255 bytes.
constexpr std::size_t kLongestNameKept = 200;

} // namespace

Text FileReplacement::TemporaryNameStem(const Text& targetName) {
    std::string utf8 = toUtf8(targetName);
    if (utf8.size() > kLongestNameKept) {
        std::size_t end = kLongestNameKept;
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
            --end; // a byte inside a character
        }
        utf8.resize(end);
    }
    // Whole characters of a converted text always convert back.
    return fromUtf8(utf8).value_or(Text{});
}

std::optional<Text> FileReplacement::StemOfTemporaryName(const Text& name) {
    const std::size_t dot = name.size() - kTemporarySuffix.size();
    if (name.size() <= kTemporarySuffix.size() || name[dot] != '.') {
        return std::nullopt;
    }
    const std::string_view letters = std::string_view(name).substr(dot + 1);
    const bool madeByMkstemp = std::all_of(letters.begin(), letters.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    if (!madeByMkstemp) {
        return std::nullopt;
    }
    return name.substr(0, dot);
}

FileReplacement::~FileReplacement() {
    discard();
}

bool FileReplacement::write(const void* data, std::size_t size) {
    return writeFile(handle_, data, size) == size;
}

bool FileReplacement::commit(bool flushFolder) {
    bool ok = syncFile(handle_);
    int error = errno;
    if (!closeFile(handle_) && ok) {
        ok = false;
        error = errno;
    }
    handle_ = kNoFileHandle;
    if (ok && (faults::fails(FileOperation::Rename) || !renameOverTarget())) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        errno = error;
        discard();
        return false;
    }
    temporary_.clear(); // it is the target now
    return !flushFolder || syncFolder(folder_);
}

} // namespace platform
