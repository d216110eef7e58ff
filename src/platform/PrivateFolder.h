#pragma once
// A folder of this account that no other account may enter or change, for files that must not
// be shared with another program or user (a run's archives in a shared temporary folder).

#include "platform/Text.h"

namespace platform {

enum class PrivateFolder {
    Ready,      // the folder is there, this account's own, closed to everyone else
    NotPrivate, // something else is at the path: a link, a file, a folder of another account,
                // or one that others may enter
    Failed,     // it could not be made or looked at; errno tells why (ENOENT: no parent folder)
};

// Makes `path` such a folder: created with mode 0700 when nothing is there (its parent must
// exist), else accepted only when it is a real folder, not a symbolic link, owned by the
// account, with no access for its group or others. Nothing that is there is changed.
PrivateFolder makePrivateFolder(const Text& path);

} // namespace platform
