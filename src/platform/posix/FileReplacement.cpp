#include "platform/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileFaults.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// Temporary names add seven characters to the target's name; a long name is shortened first (to
// this many bytes of UTF-8, at a character's boundary) so that the result stays within the file
// system's 255 bytes.
constexpr std::size_t kLongestNameKept = 200;
constexpr std::string_view kTemporarySuffix = ".XXXXXX"; // mkostemp's letters and digits

} // namespace

std::unique_ptr<FileReplacement> FileReplacement::begin(const Text& target) {
    if (faults::fails(FileOperation::Open)) {
        return nullptr;
    }
    std::string temporary =
        toUtf8(folderWithSeparator(target) + TemporaryNameStem(fileNamePart(target))) +
        std::string(kTemporarySuffix);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // created with mode 0600
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<FileReplacement>(
        new FileReplacement(folderWithSeparator(target), toUtf8(target), std::move(temporary), fd));
}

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

void FileReplacement::discard() {
    const int error = errno;
    if (handle_ != kNoFileHandle) {
        ::close(handle_);
        handle_ = kNoFileHandle;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    errno = error;
}

bool FileReplacement::keepPermissionsOfTarget() {
    struct stat target {};
    if (::stat(target_.c_str(), &target) != 0) {
        return errno == ENOENT;
    }
    [[maybe_unused]] const int owned = ::fchown(handle_, target.st_uid, target.st_gid);
    return ::fchmod(handle_, target.st_mode & 07777) == 0;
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
    if (ok && (faults::fails(FileOperation::Rename) ||
               ::rename(temporary_.c_str(), target_.c_str()) != 0)) {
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
