/*
 * Writes a new version of a file beside its target. begin creates a uniquely named temporary file
 * in the target's folder, and the caller writes through its handle. keepPermissionsOfTarget
 * carries the target's read-only attribute over, and renameOverTarget moves the temporary over the
 * target. discard closes the handle and deletes the temporary while keeping errno as it was.
 */
#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "WinApi.h"
#include "platform/FileFaults.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// Six letters or digits, as the temporary names on other systems have them.
std::string randomLetters() {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread, seeded once, so threads never share its state.
    thread_local std::mt19937 generator{std::random_device{}()};
    // Inclusive range 0 to 61, one index for each of the 62 letters and digits.
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string letters(6, '\0');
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
    // Only a name collision leads to another try; after 100 collisions errno becomes EEXIST.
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
        // Any error other than an existing file stops at once, since a new name would not help.
        if (::GetLastError() != ERROR_FILE_EXISTS) {
            win::setErrnoFromLastError();
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
}

void FileReplacement::discard() {
    // Saved so that the caller's error from the step that failed survives the cleanup calls.
    const int error = errno;
    if (handle_ != kNoFileHandle) {
        ::CloseHandle(win::handleOf(handle_));
        // Cleared so that a second discard closes and deletes nothing.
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
        // A target that is not there has no attribute to keep, which counts as success.
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(win::handleOf(handle_), FileBasicInfo, &basic,
                                        sizeof basic)) {
        win::setErrnoFromLastError();
        return false;
    }
    // Every attribute but read-only stays the temporary's own, and the read-only bit is taken from
    // the target.
    basic.FileAttributes =
        (basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY) | (attributes & FILE_ATTRIBUTE_READONLY);
    if (!::SetFileInformationByHandle(win::handleOf(handle_), FileBasicInfo, &basic,
                                      sizeof basic)) {
        win::setErrnoFromLastError();
        return false;
    }
    return true;
}

bool FileReplacement::renameOverTarget() {
    // Write-through makes the call return only after the move has been flushed to disk.
    if (!::MoveFileExW(win::wideOfUtf8(temporary_).c_str(), win::wideOfUtf8(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        win::setErrnoFromLastError();
        return false;
    }
    return true;
}

} // namespace platform
