/*
 * Checks the path helpers of platform/Paths.h: splitting a path at its last '/', adding a trailing
 * separator, and finding the program's, the temporary and the current folder. PathParts runs each
 * PathCase row through the three splitting functions and also joins the parts again. Some tests
 * change process-wide state: the current folder, TMPDIR or the program-folder seam. Each of these
 * puts it back before it ends, so later tests in the run see the values they started with.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "support/TempFolder.h"

using namespace platform;

// In the rows the folder drops its last separator unless nothing else is left, so "/data/a.txt"
// gives "/data" but "/a.txt" gives "/" and "//a" gives "//".
struct PathCase {
    const char* path;
    const char* folder;
    const char* folderWithSeparator;
    const char* fileName;
};
// Google Test calls this to show the parameter in failure messages, here as just the quoted path.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << '"' << c.path << '"';
}

class PathParts : public testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitAtTheLastSeparator) {
    const PathCase& c = GetParam();
    EXPECT_EQ(folderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(folderWithSeparator(c.path), c.folderWithSeparator) << c.path;
    EXPECT_EQ(fileNamePart(c.path), c.fileName) << c.path;
    // The two parts must rebuild the input exactly, so nothing is lost or doubled at the split:
    // "rel/" + "x" gives "rel/x".
    EXPECT_EQ(folderWithSeparator(c.path) + fileNamePart(c.path), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathParts,
    testing::Values(PathCase{"/data/a.txt", "/data", "/data/", "a.txt"},
                    PathCase{"/a.txt", "/", "/", "a.txt"}, PathCase{"a.txt", "", "", "a.txt"},
                    PathCase{"/data/logs/", "/data/logs", "/data/logs/", ""},
                    PathCase{"/", "/", "/", ""}, PathCase{"//a", "//", "//", "a"},
                    PathCase{"rel/x", "rel", "rel/", "x"}, PathCase{"", "", "", ""}));

TEST(Paths, TrailingSeparatorIsAddedOnlyWhenMissing) {
    EXPECT_EQ(withTrailingSeparator("/data"), "/data/");
    EXPECT_EQ(withTrailingSeparator("/data/"), "/data/");
    EXPECT_EQ(withTrailingSeparator("/"), "/");
    EXPECT_TRUE(isRoot("/"));
    EXPECT_FALSE(isRoot("/data"));
    EXPECT_FALSE(isRoot(""));
}

TEST(Paths, ProgramFolderIsTheExecutablesWhateverTheCurrentFolder) {
    const Text before = programFolder();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), '/');
    // The test binary's own file must lie in the folder found.
    EXPECT_TRUE(fileExists(before + "unit_platform"));

    const auto previous = std::filesystem::current_path();
    testsupport::TempFolder elsewhere;
    ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);
    EXPECT_EQ(programFolder(), before);
    // Restored while elsewhere still exists, so later tests run from the original folder.
    std::filesystem::current_path(previous);
}

TEST(Paths, ProgramFolderSeamIsForTestsOnly) {
    const Text real = programFolder();
    setProgramFolderForTesting("/srv/sender");
    EXPECT_EQ(programFolder(), "/srv/sender/");
    // An empty value hands programFolder back to its real lookup.
    setProgramFolderForTesting("");
    EXPECT_EQ(programFolder(), real);
}

TEST(Paths, TempFolderEndsWithASeparatorAndIsNeverReplaced) {
    const char* saved = std::getenv("TMPDIR");
    // Copied at once, because the setenv calls in the loop may invalidate the pointer getenv
    // returned.
    const std::string restore = saved ? saved : "";
    const struct {
        const char* tmpdir; // nullptr: unset
        const char* path;
        bool expressible;
    } cases[] = {
        {"/var/tmp", "/var/tmp/", true},
        {"/var/tmp/", "/var/tmp/", true},
        {"", "/tmp/", true},
        {nullptr, "/tmp/", true},
        // Never replaced by /tmp: the folder is named, as well as Windows-1250 can show it.
        {"/var/\xE4\xB8\xAD/", "/var/?/", false},
    };
    for (const auto& c : cases) {
        // A null tmpdir unsets TMPDIR, unlike the empty string, which sets it empty; both cases
        // fall back to /tmp/.
        if (c.tmpdir != nullptr) {
            ::setenv("TMPDIR", c.tmpdir, 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        const SystemFolder folder = tempFolder();
        EXPECT_EQ(folder.path, c.path) << (c.tmpdir ? c.tmpdir : "unset");
        EXPECT_EQ(folder.expressible, c.expressible) << folder.path;
    }
    if (saved) {
        ::setenv("TMPDIR", restore.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

TEST(Paths, CurrentFolderFollowsChdir) {
    const auto previous = std::filesystem::current_path();
    testsupport::TempFolder folder;
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    // canonical resolves links in the temporary folder's path, since the folder reported after
    // chdir has none; unlike programFolder, no trailing separator is expected here.
    EXPECT_EQ(currentFolder(), std::filesystem::canonical(folder.path()).string());
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(currentFolder(), "/");
    std::filesystem::current_path(previous);
}

// Linux keeps no short names: gpg is started by its path as it stands.
TEST(Paths, ShortPathIsThePathItself) {
    const Text path = cz("/složka s dlouhým názvem/gpg.exe");
    EXPECT_EQ(shortPath(path), path);
}
