#pragma once
// A new version of a file, written beside it and put in its place only when it is whole.
//
// The new bytes go to a temporary file in the target's folder (readable by its owner only until
// the caller sets another mode). `commit` flushes that file to the disk, closes it, renames it
// over the target and flushes the folder, so that a reader, a crash or a full disk leaves either
// the old file or the new one, never a mixture. A replacement that is not committed, or whose
// commit fails, removes its temporary file and leaves the target as it was. The temporary file's
// name is the target's name (its first 200 bytes) + "." + six letters or digits; one that a
// killed process left behind is found again by `TemporaryNameStem`.
//
// The target path is taken as it stands: a symbolic link there is itself replaced (callers that
// write through links resolve them first, see `resolveLinks` in Files.h).

#include <memory>
#include <optional>
#include <string_view>

#include "platform/FileHandle.h"
#include "platform/Text.h"

namespace platform {

class FileReplacement {
public:
    // Makes the temporary file for replacing `target`; null (errno set) when it cannot be made.
    static std::unique_ptr<FileReplacement> begin(const Text& target);

    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary file, open for writing, for setting its mode or times.
    FileHandle handle() const { return handle_; }

    // Gives the new file the permissions of the target it is to replace, and its owner where
    // the system allows it (root may give a file back to its owner; anybody else writes only
    // files of their own anyway). True when there is no target; false (errno set) on a failure.
    bool keepPermissionsOfTarget();

    // Writes all of `size` bytes; false (errno set) when the system refuses.
    bool write(const void* data, std::size_t size);

    // Flushes, closes and renames the new file over the target, then flushes the folder unless
    // `flushFolder` is false (a caller that replaces many files in one folder flushes it once
    // afterwards). False (errno set) when any step fails; the temporary file is gone then, and
    // the target is the old file unless the failure came after the rename (only the folder's
    // flush failed: the target is the whole new file, but the rename may not survive a crash).
    bool commit(bool flushFolder = true);

    // For a file named `name`: the stem that the temporary names of a target share, when `name`
    // has the form of such a temporary name; nullopt otherwise. Compare it with
    // `TemporaryNameStem(target's name)`.
    static std::optional<Text> StemOfTemporaryName(const Text& name);
    // The stem of the temporary names for a target named `targetName`.
    static Text TemporaryNameStem(const Text& targetName);

private:
    // What follows the stem in a temporary name: a dot and six letters or digits (mkostemp's).
    static constexpr std::string_view kTemporarySuffix = ".XXXXXX";

    FileReplacement(Text folder, std::string targetUtf8, std::string temporaryUtf8,
                    FileHandle handle)
        : folder_(std::move(folder)), target_(std::move(targetUtf8)),
          temporary_(std::move(temporaryUtf8)), handle_(handle) {}
    void discard();
    // Renames the temporary file over the target as the system does it; false (errno set) when
    // the system refuses.
    bool renameOverTarget();

    Text folder_;           // the target's folder, with its separator
    std::string target_;    // UTF-8, for the system
    std::string temporary_; // UTF-8; empty once it is renamed or removed
    FileHandle handle_;
};

} // namespace platform
