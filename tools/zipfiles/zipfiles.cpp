// zipfiles [-C FOLDER] ARCHIVE FILE...: writes ARCHIVE with one entry per FILE, named by its
// file-name part, through the writer's interface. With -C, each FILE is a path below FOLDER and
// its entry is named by that path, with "/" between its folders (a program's folder with its
// subfolders, as it is unpacked); a path that is absolute or leaves FOLDER is refused. Prints every
// failure with the file it belongs to, the ZipResult by name and value, and the system's reason
// where there is one; exits 1 when there was one, else 0. An ARCHIVE that is also one of the FILEs
// is refused before anything is written, so that the input is not emptied.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "platform/Text.h"
#include "zip/Zip.h"

namespace {

// The system's words for errno, or a plainer text where the writer's reason is "no regular
// file" (a named pipe, a device).
const char* systemReason(int error) {
    return error == EINVAL ? "not a regular file" : std::strerror(error);
}

void report(const char* what, ZipResult result, int error) {
    std::fprintf(stderr, "zipfiles: %s: %s (0x%X)", what, ZipResultName(result), result);
    if (error != 0 && result == ZipErrOpenFile) {
        std::fprintf(stderr, ": %s", systemReason(error));
    }
    std::fprintf(stderr, "\n");
}

// The entry name of a path below the folder of -C, with "/" between its parts; empty when a part
// is empty, "." or "..", or names a drive, so that no entry unpacks outside the folder.
std::string entryNameBelow(const std::string& path) {
    const std::string separators = std::string("/") + platform::kPathSeparator;
    std::string name;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of(separators, start);
        const std::string part = path.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) {
            return {};
        }
        name += part;
        if (end == std::string::npos) {
            return name;
        }
        name += '/';
        start = end + 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Arguments in UTF-8; the writer takes the system's Windows-1250 text.
    std::vector<std::string> arguments = platform::programArgumentsUtf8(argc, argv);
    std::optional<std::string> folder;
    if (arguments.size() >= 2 && arguments.front() == "-C") {
        folder = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty()) {
        std::fprintf(stderr, "usage: zipfiles [-C FOLDER] ARCHIVE FILE...\n");
        return 2;
    }
    // A FILE argument's path: below the folder of -C, or as given.
    const auto inputPath = [&folder](const std::string& given) {
        return platform::fromUtf8(folder ? *folder + platform::kPathSeparator + given : given);
    };
    const std::string& archiveName = arguments.front();
    const std::optional<Text> archive = platform::fromUtf8(archiveName);
    if (!archive) {
        std::fprintf(stderr, "zipfiles: %s: the name has characters that Windows-1250 lacks\n",
                     archiveName.c_str());
        return 1;
    }
    if (const auto target = platform::fileIdentity(*archive)) {
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            const std::optional<Text> file = inputPath(arguments[i]);
            if (file && platform::fileIdentity(*file) == target) {
                std::fprintf(stderr, "zipfiles: %s: the archive is also an input (%s)\n",
                             archiveName.c_str(), arguments[i].c_str());
                return 1;
            }
        }
    }
    ZipResult reason = ZipOk;
    ZipHandle* zip = ZipCreateArchive(archive->c_str(), 0, ZipKindFileName, &reason);
    if (zip == nullptr) {
        const int error = errno;
        std::fprintf(stderr, "zipfiles: cannot create %s: %s (%s, 0x%X)\n", archiveName.c_str(),
                     systemReason(error), ZipResultName(reason), reason);
        return 1;
    }
    bool failed = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& given = arguments[i];
        const std::optional<Text> file = inputPath(given);
        std::optional<Text> entry;
        if (folder) {
            entry = platform::fromUtf8(entryNameBelow(given));
        } else if (file) {
            entry = platform::fileNamePart(*file);
        }
        errno = 0;
        const ZipResult result =
            file && entry && !entry->empty()
                ? ZipAddEntry(zip, entry->c_str(), file->c_str(), 0, ZipKindFileName)
                : ZipErrArgs;
        if (result != ZipOk) {
            report(arguments[i].c_str(), result, errno);
            failed = true;
        }
    }
    const ZipResult closed = ZipCloseArchive(zip);
    if (closed != ZipOk) {
        report(archiveName.c_str(), closed, 0);
        failed = true;
    }
    return failed ? 1 : 0;
}
