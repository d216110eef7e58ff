// The path rules and system folders of a Windows build: "\" as the separator, drive roots, and
// the folders the system names.
#include "platform/Paths.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/FileHandle.h"
#include "platform/Files.h"
#include "support/TempFolder.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

using namespace platform;

namespace {

// One row of the table: a path and the three parts that folderPart, folderWithSeparator and
// fileNamePart must give for it.
struct PathCase {
    const char* path;
    const char* folder;
    const char* folderWithSeparator;
    const char* fileName;
};
// Lets gtest print a failing row as its quoted path instead of the struct's raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << '"' << c.path << '"';
}

class WindowsPathParts : public testing::TestWithParam<PathCase> {};

TEST_P(WindowsPathParts, SplitAtTheLastSeparator) {
    const PathCase& c = GetParam();
    EXPECT_EQ(folderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(folderWithSeparator(c.path), c.folderWithSeparator) << c.path;
    EXPECT_EQ(fileNamePart(c.path), c.fileName) << c.path;
    // The two halves must always rebuild the path exactly: "C:\a.txt" gives "C:\" plus "a.txt", so
    // a root keeps its separator in the folder part and nothing is lost or doubled.
    EXPECT_EQ(folderWithSeparator(c.path) + fileNamePart(c.path), c.path);
}

// The rows are a drive folder, a drive root, the current drive's root, a bare name with an empty
// folder, a trailing separator with an empty name, a UNC share and a relative path.
INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPathParts,
    testing::Values(PathCase{"C:\\data\\a.txt", "C:\\data", "C:\\data\\", "a.txt"},
                    PathCase{"C:\\a.txt", "C:\\", "C:\\", "a.txt"},
                    PathCase{"\\a.txt", "\\", "\\", "a.txt"}, PathCase{"a.txt", "", "", "a.txt"},
                    PathCase{"D:\\data\\logs\\", "D:\\data\\logs", "D:\\data\\logs\\", ""},
                    PathCase{"C:\\", "C:\\", "C:\\", ""},
                    PathCase{"\\\\server\\share\\a", "\\\\server\\share", "\\\\server\\share\\",
                             "a"},
                    PathCase{"rel\\x", "rel", "rel\\", "x"}));

// Lower-case drive letters count, and a lone separator is a root; withTrailingSeparator adds
// nothing to a root that already ends in one.
TEST(WindowsPaths, RootsAreTheDrivesAndTheCurrentDrivesRoot) {
    for (const char* root : {"C:\\", "z:\\", "\\"}) {
        EXPECT_TRUE(isRoot(root)) << root;
        EXPECT_EQ(withTrailingSeparator(root), root);
    }
    // These are not roots: a drive without its separator, two letters or a digit before the colon,
    // the empty string and a forward slash.
    for (const char* folder : {"C:", "C:\\data", "CC:\\", "1:\\", "", "/"}) {
        EXPECT_FALSE(isRoot(folder)) << folder;
    }
    EXPECT_EQ(withTrailingSeparator("C:\\data"), "C:\\data\\");
}

// programFolder must name the running executable's folder, end in a separator, and stay the same
// after the current folder moves.
TEST(WindowsPaths, ProgramFolderIsTheExecutablesWhateverTheCurrentFolder) {
    const Text before = programFolder();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), '\\');
    EXPECT_TRUE(fileExists(before + "unit_platform.exe"));
    EXPECT_TRUE(fileExists(programFile()));

    const auto previous = std::filesystem::current_path();
    testsupport::TempFolder elsewhere;
    // Moving the current folder shows that programFolder does not depend on it, while
    // currentFolder follows it, compared with realPath of the temporary folder.
    std::filesystem::current_path(elsewhere.path());
    EXPECT_EQ(programFolder(), before);
    EXPECT_EQ(currentFolder(), realPath(elsewhere.path()));
    // Puts the starting folder back before the TempFolder is destroyed, so that it is not the
    // current folder when it is removed.
    std::filesystem::current_path(previous);
}

// GetTempPathW takes TMP, then TEMP: the folder is the account's, and never replaced by another
// when Windows-1250 cannot name it.
TEST(WindowsPaths, TempFolderIsTheSystemsAndEndsWithASeparator) {
    // Keeps TMP so it can be put back; a length of 0 means TMP was unset, and the restore then
    // deletes it by passing null.
    wchar_t saved[MAX_PATH + 1] = {};
    const DWORD savedLength = ::GetEnvironmentVariableW(L"TMP", saved, MAX_PATH + 1);
    const struct {
        const wchar_t* tmp;
        const char* path;
        // False in the last case, where the path comes back with '?' in place of the character
        // that the code page cannot name.
        bool expressible;
    } cases[] = {
        {L"C:\\windows\\temp", "C:\\windows\\temp\\", true},
        {L"C:\\windows\\temp\\", "C:\\windows\\temp\\", true},
        {L"C:\\Dočasné", "C:\\Do\xE8\x61sn\xE9\\", true},
        {L"C:\\\x4E2D", "C:\\?\\", false},
    };
    // Each case sets TMP: a missing trailing separator is added, one already there is not doubled,
    // and the last folder is kept rather than replaced by another.
    for (const auto& c : cases) {
        ::SetEnvironmentVariableW(L"TMP", c.tmp);
        const SystemFolder folder = tempFolder();
        EXPECT_EQ(folder.path, c.path);
        EXPECT_EQ(folder.expressible, c.expressible) << folder.path;
    }
    ::SetEnvironmentVariableW(L"TMP", savedLength > 0 ? saved : nullptr);
    // With TMP back, the real temporary folder must also end in a separator and exist.
    EXPECT_EQ(tempFolder().path.back(), '\\');
    EXPECT_TRUE(folderExists(tempFolder().path));
}

// A program in a folder with Czech letters is started by its short name, which holds none: it
// names the same file, whatever the child's code page. A path without a short form stays whole.
TEST(WindowsPaths, ShortPathHoldsNoLetterOutsideAsciiAndNamesTheSameFile) {
    testsupport::TempFolder parent;
    const Text folder = parent.path() + cz("\\Šifrovací program pro odesílání");
    ASSERT_TRUE(createFolder(folder));
    const Text program = folder + cz("\\gpg s dlouhým názvem.exe");
    const FileHandle made = createFileExclusive(program);
    ASSERT_NE(made, kNoFileHandle);
    closeFile(made);

    // For a file in folders with letters outside ASCII, the short form must differ from the long
    // path.
    const Text shortened = shortPath(program);
    EXPECT_NE(shortened, program);
    // Every byte below 0x80, so the short path reads the same in any code page.
    EXPECT_TRUE(std::all_of(shortened.begin(), shortened.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << toUtf8(shortened);
    EXPECT_EQ(fileNamePart(shortened).size(), 12u) << "eight letters, a dot and three";
    // The same fileIdentity proves that both names reach the one file made above.
    EXPECT_EQ(fileIdentity(shortened), fileIdentity(program));

    // A file that does not exist has no short form, so its path comes back unchanged.
    EXPECT_EQ(shortPath(parent.file("missing.exe")), parent.file("missing.exe"));
}

} // namespace
