#pragma once
// The run's work folder: the archives and gpg's messages of one program folder, in a folder of
// the account inside the temporary folder, and the lock that keeps two runs of that program
// folder apart. Two program folders, or two accounts, that share a temporary folder never touch
// each other's archives, and a second run of one program folder stops before it checks anything.

#include <optional>

#include "platform/FileLock.h"
#include "platform/Text.h"

namespace run {

class WorkFolder {
public:
    // Makes the folder daloma-<account>-<8 hexadecimal digits of a hash of the program folder's
    // real path> in the temporary folder, with mode 0700 (or accepts an existing one only when
    // it is a real folder of the account closed to everyone else), and takes the run's lock in
    // it. True with Path() set; false with the run's message in `problem`: another run holds
    // the lock, or the temporary folder is missing, not writable or not expressible in
    // Windows-1250 (it is never replaced by another), or the work folder is not the account's.
    bool Open(Text& problem);
    // Releases the lock; Path() becomes empty.
    void Close();
    // The folder with its separator while it is open; empty otherwise.
    const Text& Path() const { return path_; }

private:
    Text path_;
    std::optional<platform::FileLock> lock_;
};

} // namespace run
