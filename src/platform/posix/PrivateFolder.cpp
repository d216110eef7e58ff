#include "platform/PrivateFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileFaults.h"

namespace platform {

PrivateFolder makePrivateFolder(const Text& path) {
    std::string name = toUtf8(path);
    // With a trailing separator the look below would follow a link at the path.
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    if (faults::fails(FileOperation::CreateFolder)) {
        return PrivateFolder::Failed;
    }
    // The mode is set again after mkdir: the umask may have taken the owner's bits away.
    if (::mkdir(name.c_str(), 0700) == 0) {
        return ::chmod(name.c_str(), 0700) == 0 ? PrivateFolder::Ready : PrivateFolder::Failed;
    }
    if (errno != EEXIST) {
        return PrivateFolder::Failed;
    }
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
        return PrivateFolder::Failed;
    }
    const bool own = S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                     (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    return own ? PrivateFolder::Ready : PrivateFolder::NotPrivate;
}

} // namespace platform
