#pragma once
// Path rules of the system, in one place, and the folders that the system names: the program's,
// the temporary one, the current one.
//
// The system's rules speak of "\" and of a drive's root (C:\). On Windows they hold as they stand;
// on Linux the separator is "/" and the only root is "/", and a drive letter has no meaning. All
// paths are `Text` (Windows-1250). The rules and the program folder's test switch are the same
// everywhere (Paths.cpp); what the system is asked is answered per system (posix/ and
// win/SystemFolders.cpp).

#include "platform/Text.h"

namespace platform {

// The separator of paths, and the environment variable that moves the temporary folder (named in
// messages).
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr const char* kTempFolderVariable = "TMP";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kTempFolderVariable = "TMPDIR";
#endif

// The folder part: the text before the last separator. The separator itself is kept when it is
// the root or directly follows another separator, so "/data/a.txt" → "/data", "/a.txt" → "/",
// "//a" → "//". A bare file name has an empty folder part.
Text folderPart(const Text& path);

// The file-name part: the text after the last separator (all of it when there is none).
Text fileNamePart(const Text& path);

// The text up to and including the last separator, so that the file-name part completes it to
// the path again: "/data/a.txt" → "/data/", "/a.txt" → "/". A bare file name has none: "".
Text folderWithSeparator(const Text& path);

// True for a root folder: "/" on Linux; "\" or a drive's root ("C:\") on Windows.
bool isRoot(const Text& folder);

// Appends a separator unless the text already ends with one (the root, or "/data/").
Text withTrailingSeparator(Text folder);

// A folder as the system names it. Where Windows-1250 cannot hold its name, `expressible` is
// false and `path` has "?" in place of what the code page cannot hold: good for a message only.
struct SystemFolder {
    Text path;
    bool expressible = true;
};

// The folder of the running executable as the system reports it, ending with a separator.
SystemFolder executableFolder();

// The folder of the running executable, ending with a separator. Settings.ini and gpg.exe lie
// there. Tests point it elsewhere with `setProgramFolderForTesting`; the program never does.
Text programFolder();

// False when Windows-1250 cannot hold the executable's folder: programFolder then has "?" in
// place of what it cannot hold, and names no real folder.
bool programFolderExpressible();

// A path that names the running executable file itself (wherever programFolder points).
Text programFile();

// Makes `programFolder` return `folder` (with a separator added when missing). An empty text
// restores the folder of the executable.
void setProgramFolderForTesting(const Text& folder);

// The user's temporary folder ($TMPDIR, else /tmp), ending with a separator. A $TMPDIR that
// Windows-1250 cannot hold is never replaced by another folder: `expressible` is false then, and
// `path` shows it with "?" in place of what the code page cannot hold, for a message.
SystemFolder tempFolder();

// What tells this account from every other on the machine: its user id, in decimal.
Text accountId();

// `path` with every symbolic link, "." and ".." resolved; as it stands when it cannot be resolved
// (it does not exist) or Windows-1250 cannot hold the result.
Text realPath(const Text& path);

// `path` in its short (8.3) form, which holds no letter outside ASCII, where the system keeps
// one (Windows); as it stands elsewhere, and when the path has no short form or does not exist.
Text shortPath(const Text& path);

// The process's current folder, without a trailing separator unless it is the root; empty when
// it cannot be determined or Windows-1250 cannot hold it.
Text currentFolder();

} // namespace platform
