#include "platform/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "WinApi.h"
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

namespace {

// Six letters or digits, as the temporary names on other systems have them.
std::string randomLetters() {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string letters(kTemporarySuffix.size() - 1, '\0');
    for (char& letter : letters) {
        letter = kLetters[pick(generator)];
    }
    return letters;
}

} // namespace

std::unique_ptr<FileReplacement> FileReplacement::begin(const Text& target) {
    if (faults::fails(FileOperation::Open)) {
        return nullptr;
    }
    const Text stem = folderWithSeparator(target) + TemporaryNameStem(fileNamePart(target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Text temporary = stem + "." + randomLetters();
        // Not shared for writing or deleting while it is being written; never an existing file.
        HANDLE handle =
            ::CreateFileW(win::wide(temporary).c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return std::unique_ptr<FileReplacement>(
                new FileReplacement(folderWithSeparator(target), toUtf8(target), toUtf8(temporary),
                                    win::fileHandleOf(handle)));
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) {
            win::setErrnoFromLastError();
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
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
        ::CloseHandle(win::handleOf(handle_));
        handle_ = kNoFileHandle;
    }
    if (!temporary_.empty()) {
        ::DeleteFileW(win::wideOfUtf8(temporary_).c_str());
        temporary_.clear();
    }
    errno = error;
}

// Windows files carry their permissions in the folder's inherited access list, which the new
// file shares with the target; only the read-only attribute is the file's own.
bool FileReplacement::keepPermissionsOfTarget() {
    const DWORD attributes = ::GetFileAttributesW(win::wideOfUtf8(target_).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(win::handleOf(handle_), FileBasicInfo, &basic,
                                        sizeof basic)) {
        win::setErrnoFromLastError();
        return false;
    }
    basic.FileAttributes =
        (basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY) | (attributes & FILE_ATTRIBUTE_READONLY);
    if (!::SetFileInformationByHandle(win::handleOf(handle_), FileBasicInfo, &basic,
                                      sizeof basic)) {
        win::setErrnoFromLastError();
        return false;
    }
    return true;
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
    if (ok && faults::fails(FileOperation::Rename)) {
        ok = false;
        error = errno;
    } else if (ok &&
               !::MoveFileExW(win::wideOfUtf8(temporary_).c_str(), win::wideOfUtf8(target_).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        win::setErrnoFromLastError();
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
