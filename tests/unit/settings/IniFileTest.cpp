/*
 * Checks how IniFile reads and rewrites a Windows-style profile file in a fresh temporary folder.
 * Reads follow the lookup rules one parameterised case at a time and return the caller's default
 * when a value or the file is missing or cannot be read. A change reads the whole file, builds the
 * new text with CR LF line ends and renames a temporary file over the old one. Any failure along
 * that path raises EIniFileException and leaves the old bytes in place. FileFaults counts calls by
 * operation from its creation, so a case can fail the n-th open, write, sync or rename. update()
 * applies many changes to one in-memory IniDocument and replaces the file once.
 */
#include "platform/IniFile.h"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "platform/FileFaults.h"
#include "support/Fifo.h"
#include "support/FileBytes.h"
#include "support/ReadOnlyFolder.h"
#include "support/RefusedSettingsWrite.h"
#include "support/SystemTraits.h"
#include "support/TempFolder.h"

using platform::EIniFileException;
using platform::IniFile;
using testsupport::readBytes;
using testsupport::writeBytes;

#ifndef EDQUOT // Windows has no disk quotas of its own: there a full disk stands for them
// Defining EDQUOT as ENOSPC lets the rewrite cases below use one list of errors on every platform.
#define EDQUOT ENOSPC
#endif

namespace fs = std::filesystem;

// Each test gets its own empty folder; ini is bound to Settings.ini there, and the file exists
// only once a test writes it. entries() counts everything in the folder, so a count of 1 shows
// that no temporary file was left beside Settings.ini.
class Profile : public testing::Test {
protected:
    testsupport::TempFolder folder;
    const std::string path = folder.file("Settings.ini");
    IniFile ini{path};

    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder.path()), {}));
    }
};

struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected; // the default is "<default>"
};
// Without this, gtest would print the case as raw bytes; the file text is quoted so that CR, LF
// and the byte order mark stay visible.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.file)) << " " << c.section << "/" << c.key;
}

class ProfileRead : public Profile, public testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileRead, FindsValuesAsTheProfileFunctionsDo) {
    writeBytes(path, GetParam().file);
    EXPECT_EQ(ini.readString(GetParam().section, GetParam().key, "<default>"), GetParam().expected)
        << GetParam().file;
}

// Beyond letter case and line ends, the cases fix these rules: the first match wins, both for a
// repeated key and a repeated section ("A" gives "1", not "2" or "3"); only the first '=' splits
// key from value; a matching pair of quotes is stripped, while a lone quote is kept; a key before
// any section header belongs to no section.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileRead,
    testing::Values(
        ReadCase{"[General]\r\nLogin=jan\r\n", "General", "Login", "jan"},
        ReadCase{"[general]\r\nlogin=jan\r\n", "GENERAL", "LOGIN", "jan"}, // any letter case
        ReadCase{"[General]\nLogin=jan\n", "General", "Login", "jan"},     // LF line ends
        ReadCase{"[General]\r\nLogin=jan", "General", "Login", "jan"},     // no final line end
        ReadCase{"  [ General ]  \r\n  Login  =  jan novák \t\r\n", "General", "Login",
                 "jan novák"},
        ReadCase{"[General]\r\nLogin=\r\n", "General", "Login", ""}, // present but empty
        ReadCase{"[General]\r\nLogin=jan\r\n", "General", "Heslo", "<default>"},
        ReadCase{"[General]\r\nLogin=jan\r\n", "Files", "Login", "<default>"},
        ReadCase{"Login=jan\r\n[General]\r\n", "General", "Login", "<default>"}, // before any
        ReadCase{"[General]\r\nA=1\r\n[Files]\r\nB=2\r\n", "General", "B", "<default>"},
        ReadCase{"[General]\r\nA=1\r\nA=2\r\n[General]\r\nA=3\r\n", "General", "A", "1"},
        ReadCase{"[General]\r\nPath=C:\\a=b\r\n", "General", "Path", "C:\\a=b"},
        ReadCase{"[General]\r\nA=\"x y\"\r\n", "General", "A", "x y"}, // quotes removed
        ReadCase{"[General]\r\nA='x'\r\n", "General", "A", "x"},
        ReadCase{"[General]\r\nA=\"x\r\n", "General", "A", "\"x"}, // unmatched: kept
        ReadCase{"[General]\r\nno equals sign\r\nA=1\r\n", "General", "A", "1"},
        ReadCase{"", "General", "A", "<default>"},
        // "[" without "]" opens no section: the line belongs to the section before it.
        ReadCase{"[General\r\nLogin=jan\r\n", "General", "Login", "<default>"},
        ReadCase{"[General]\r\n[Files\r\nLogin=jan\r\n", "General", "Login", "jan"},
        ReadCase{"[General]\r\n[Files\r\nLogin=jan\r\n", "Files", "Login", "<default>"},
        // A UTF-8 byte order mark before the first section is passed over.
        ReadCase{"\xEF\xBB\xBF[General]\r\nLogin=jan\r\n", "General", "Login", "jan"}));

TEST_F(Profile, MissingFileGivesDefaults) {
    EXPECT_EQ(ini.readString("General", "Login", "def"), "def");
    EXPECT_EQ(ini.readInteger("General", "UseLog", 7), 7);
}

TEST_F(Profile, ReadsAtMost2047Characters) {
    writeBytes(path, "[General]\r\nLong=" + std::string(3000, 'x') + "\r\n");
    // A 3000-byte value comes back as its first 2047 bytes, which is the read limit the next test
    // guards.
    EXPECT_EQ(ini.readString("General", "Long", ""), std::string(2047, 'x'));
}

// A value that a read would give cut is found, so that nobody acts on the cut value: its length
// counts as a read sees it (trimmed, without its quotes), and only the first line of a key counts.
TEST_F(Profile, AValueAtTheReadLimitIsFoundByItsKey) {
    const std::string limit(2047, 'x');
    const std::string below(2046, 'x');
    struct Case {
        std::string file;
        std::optional<Text> general, files;
    };
    // A value is reported when it is 2047 bytes or longer as a read sees it: 2046 bytes, whether
    // padded with spaces or quoted, is not reported. File1 holds 2048 bytes and is reported. Of
    // Heslo and B, only the first is named. "a" repeats A, which a read finds first as "1", so it
    // is not reported. In the last case the first [General] is empty, and since reads use the
    // first section, the long A is never read and is not reported.
    const std::vector<Case> cases = {
        {"[General]\r\nA=" + below + "\r\n[Files]\r\nFile0=" + below + "\r\n", {}, {}},
        {"[General]\r\nA=1\r\nHeslo=" + limit + "\r\nB=" + limit + "\r\n", "Heslo", {}},
        {"[General]\r\nA=  " + below + "  \r\n", {}, {}},
        {"[General]\r\nA=\"" + below + "\"\r\n", {}, {}},
        {"[General]\r\nA=1\r\na=" + limit + "\r\n", {}, {}},
        {"[Files]\r\nFile0=/a\r\nFile1=" + limit + "5\r\n", {}, "File1"},
        {"[General]\r\n[general]\r\nA=" + limit + "\r\n", {}, {}},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.file);
        // read() parses the file once and returns a document that is then queried for each
        // section.
        const auto document = ini.read();
        EXPECT_EQ(document.firstKeyAtReadLimit("General"), c.general) << c.file.substr(0, 40);
        EXPECT_EQ(document.firstKeyAtReadLimit("Files"), c.files) << c.file.substr(0, 40);
    }
}

TEST_F(Profile, IntegersReadInTheirFormsAndWriteInDecimal) {
    writeBytes(path, "[General]\r\nHex=0x1F\r\nText=abc\r\nEmpty=\r\nNeg=-12\r\n");
    // "0x1F" is read as hexadecimal 31; "abc" and an empty value both give the caller's default of
    // 5.
    EXPECT_EQ(ini.readInteger("General", "Hex", 0), 31);
    EXPECT_EQ(ini.readInteger("General", "Text", 5), 5);
    EXPECT_EQ(ini.readInteger("General", "Empty", 5), 5);
    EXPECT_EQ(ini.readInteger("General", "Neg", 0), -12);
    // The minimum int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // an int; the test checks that the value round-trips without overflow.
    ini.writeInteger("General", "Count", -2147483647 - 1);
    EXPECT_EQ(ini.readString("General", "Count", ""), "-2147483648");
}

TEST_F(Profile, WritesBuildTheFileInOrder) {
    ini.writeString("General", "A", "1");
    ini.writeString("Files", "File0", "x");
    ini.writeString("General", "B", "2");
    ini.writeString("general", "a", "one");
    // The write of "general"/"a" matches the existing A regardless of case and replaces that line,
    // key spelling included. A new key goes after the last key of its section, and a new section
    // goes at the end of the file.
    EXPECT_EQ(readBytes(path), "[General]\r\na=one\r\nB=2\r\n[Files]\r\nFile0=x\r\n");
    // A file created by a write is readable and writable by its owner only; the check runs only
    // where permission bits exist.
    if (testsupport::kPermissionBits) {
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(Profile, WriteChangesOnlyItsLineAndKeepsTheRest) {
    writeBytes(path, "; comment\n[General]\nA = 1\n\nB=2\n\n[Files]\nFile0=x\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    ini.writeString("General", "A", "changed");
    ini.writeString("General", "C", "new");
    // Every LF becomes CR LF and the spaced "A = 1" is rewritten as "A=changed". C goes right
    // after B, before the blank line that separates the sections. The comment line and blank lines
    // are kept.
    EXPECT_EQ(
        readBytes(path),
        "; comment\r\n[General]\r\nA=changed\r\n\r\nB=2\r\nC=new\r\n\r\n[Files]\r\nFile0=x\r\n");
    // Although the file is replaced through a temporary file, the mode it had before (group and
    // others may read) carries over to the new file.
    if (testsupport::kPermissionBits) {
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
    }
    EXPECT_EQ(entries(), 1u) << "no temporary file stays behind";
}

TEST_F(Profile, AValueCannotAddLinesOfItsOwn) {
    ini.writeString("General", "Heslo", "abc\r\nProxy=1");
    // The value is cut at its first line break, so the text after it can neither extend the value
    // nor create a Proxy key.
    EXPECT_EQ(ini.readString("General", "Heslo", ""), "abc");
    EXPECT_EQ(ini.readString("General", "Proxy", "none"), "none");
}

TEST_F(Profile, EraseRemovesHeaderAndKeysOfEverySuchSection) {
    writeBytes(path, "[General]\r\nA=1\r\n[Files]\r\nFile0=a\r\nFile1=b\r\n[Other]\r\nX=1\r\n"
                     "[files]\r\nFile7=stale\r\n");
    // Sections are matched regardless of letter case, so both [Files] and the later [files] go,
    // each with its keys.
    ini.eraseSection("Files");
    EXPECT_EQ(readBytes(path), "[General]\r\nA=1\r\n[Other]\r\nX=1\r\n");

    const std::string before = readBytes(path);
    // Erasing a section that is not there leaves the bytes untouched.
    ini.eraseSection("Missing");
    EXPECT_EQ(readBytes(path), before);
}

TEST_F(Profile, EraseOfAMissingFileCreatesNothing) {
    // The erase must not create an empty Settings.ini just to record that nothing is there.
    ini.eraseSection("Files");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(Profile, RefusedWriteRaisesTheMessageAndKeepsTheFile) {
    ini.writeString("General", "A", "1");
    // The rewrite creates its temporary file in this folder, so a folder that cannot be written
    // refuses every change, even though the file itself is still writable.
    testsupport::ReadOnlyFolder readOnly(folder.path());
    if (!readOnly.effective()) {
        GTEST_SKIP() << "cannot make a folder read-only here";
    }
    // The unary + turns each capture-less lambda into a plain function pointer, so that both
    // elements of the initializer list have one type.
    for (auto change : {+[](IniFile& f) { f.writeString("General", "B", "2"); },
                        +[](IniFile& f) { f.eraseSection("General"); }}) {
        try {
            change(ini);
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException& e) {
            // The exception's message is built from the path and the system error that the
            // read-only folder gives.
            EXPECT_EQ(e.message(), testsupport::refusedSettingsWrite(path, readOnly.refusal()));
        }
    }
    // After both refusals the file holds the first write's bytes, and no temporary file was left.
    EXPECT_EQ(readBytes(path), "[General]\r\nA=1\r\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(Profile, AByteOrderMarkStaysWhereItWas) {
    writeBytes(path, "\xEF\xBB\xBF[General]\r\nA=1\r\n");
    ini.writeString("General", "A", "2");
    // The byte order mark is copied ahead of the first line of the rewritten file.
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF[General]\r\nA=2\r\n");
}

// A Settings.ini that is a symbolic link (to a shared folder, say) stays a link: the new file
// is made beside the link's final target and renamed over it.
TEST_F(Profile, WritesGoThroughSymbolicLinks) {
    // The test is skipped where this account cannot make symbolic links.
    SKIP_WITHOUT_SYMBOLIC_LINKS(folder.path());
    fs::create_directory(folder.file("shared"));
    const struct {
        const char* name;
        std::string linkTarget;
        std::string finalTarget;
        bool targetExists;
    } cases[] = {
        {"absolute", folder.file("shared/a.ini"), folder.file("shared/a.ini"), true},
        {"relative", "shared/b.ini", folder.file("shared/b.ini"), true},
        {"chain", "chain-step", folder.file("shared/c.ini"), true},
        {"dangling", "shared/d.ini", folder.file("shared/d.ini"), false},
    };
    // chain-step is a relative link beside Settings.ini that leads on to shared/c.ini, so the
    // write must follow two links to reach the real file.
    fs::create_symlink("shared/c.ini", folder.file("chain-step"));
    for (const auto& c : cases) {
        fs::remove(path);
        // Relative targets resolve against the folder that holds the link, not against the current
        // directory.
        fs::create_symlink(c.linkTarget, path);
        if (c.targetExists) {
            writeBytes(c.finalTarget, "[General]\r\nA=1\r\n");
            fs::permissions(c.finalTarget,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        ini.writeString("General", "B", "2");
        EXPECT_TRUE(fs::is_symlink(path)) << c.name;
        // The link keeps its target text exactly; only the final target's contents change. A
        // dangling link gets a new target file that holds only the written key.
        EXPECT_EQ(fs::read_symlink(path), c.linkTarget) << c.name;
        EXPECT_EQ(readBytes(c.finalTarget),
                  c.targetExists ? "[General]\r\nA=1\r\nB=2\r\n" : "[General]\r\nB=2\r\n")
            << c.name;
        if (c.targetExists) {
            // The final target's mode, including group read, is carried over to the file that
            // replaces it.
            EXPECT_EQ(fs::status(c.finalTarget).permissions() & fs::perms::mask,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
                << c.name;
        }
    }
}

// The owner's write bit is the read-only attribute: it refuses every writer, root included.
TEST_F(Profile, AReadOnlyFileRefusesChangesWhoeverRunsTheProgram) {
    writeBytes(path, "[General]\r\nA=1\r\n");
    // Leaving the owner without write permission stands for the read-only attribute.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_THROW(ini.writeString("General", "A", "2"), EIniFileException);
    EXPECT_THROW(ini.eraseSection("General"), EIniFileException);
    EXPECT_EQ(readBytes(path), "[General]\r\nA=1\r\n");
    // A refused change does not stop reads: the old value is still returned.
    EXPECT_EQ(ini.readString("General", "A", ""), "1");
}

// A file that exists but cannot be read would be replaced by what little was understood of it:
// a change is refused, and a read gives the default.
TEST_F(Profile, AnUnreadableFileRefusesChanges) {
    const std::string before = "[General]\r\nA=1\r\n";
    writeBytes(path, before);
    for (const auto operation : {platform::FileOperation::Open, platform::FileOperation::Read}) {
        for (const int error : {EACCES, EIO}) {
            platform::FileFaults faults;
            // The failed open or read of the old file is call 1; the change is refused rather than
            // replacing the file with an empty text.
            faults.fail(operation, 1, error);
            EXPECT_THROW(ini.writeString("General", "A", "2"), EIniFileException)
                << platform::fileOperationName(operation) << " " << error;
            EXPECT_EQ(readBytes(path), before);
            // FileFaults keeps counting, so the read that follows is call 2, and that read then
            // gives the default.
            faults.fail(operation, 2, error);
            EXPECT_EQ(ini.readString("General", "A", "default"), "default");
        }
    }
}

TEST_F(Profile, ANamedPipeIsNeitherReadNorReplacedAndNothingWaits) {
#ifdef _WIN32
    GTEST_SKIP() << testsupport::kNoNamedPipes;
#else
    // The pipe is held open by a writer; a read or a rewrite that opened it would block, and the
    // watchdog would record that.
    testsupport::Fifo pipe(path, true);
    EXPECT_EQ(ini.readString("General", "A", "default"), "default");
    EXPECT_THROW(ini.writeString("General", "A", "1"), EIniFileException);
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_FALSE(pipe.watchdogFired());
#endif
}

// Whatever fails while the new file is written (operation × call × error), the change is
// refused, the old file stays as it was and no temporary file is left; only a failed flush of the
// folder comes after the rename, so the new file is in place then.
TEST_F(Profile, AFailedRewriteLeavesTheOldFile) {
    const std::string before = "[General]\r\nA=1\r\n";
    const std::string after = "[General]\r\nA=1\r\nB=2\r\n";
    using platform::FileOperation;
    // Call numbers count from the fault's creation. Open 1 reads the old file, so Open 2 is the
    // temporary file. Sync 1 flushes the new file and Sync 2 flushes the folder, which happens
    // after the rename. By then the new text is in place, yet the change is still reported as
    // failed.
    const struct {
        FileOperation operation;
        int call;
        bool replaced;
    } cases[] = {
        {FileOperation::Open, 2, false}, // the temporary file
        {FileOperation::Write, 1, false},
        {FileOperation::Sync, 1, false}, // the new file
        {FileOperation::Rename, 1, false},
        {FileOperation::Sync, 2, true}, // the folder, after the rename
    };
    for (const auto& c : cases) {
        for (const int error : {EIO, ENOSPC, EDQUOT}) {
            writeBytes(path, before);
            platform::FileFaults faults;
            faults.fail(c.operation, c.call, error);
            EXPECT_THROW(ini.writeString("General", "B", "2"), EIniFileException)
                << platform::fileOperationName(c.operation) << " " << c.call;
            EXPECT_EQ(readBytes(path), c.replaced ? after : before)
                << platform::fileOperationName(c.operation) << " " << c.call;
            // Each failure before the rename must also remove the temporary file.
            EXPECT_EQ(entries(), 1u) << "no temporary file stays behind";
        }
    }
    writeBytes(path, before);
    platform::FileFaults faults;
    // A first write that stores only part of its bytes before reporting ENOSPC must be refused,
    // not taken as complete.
    faults.shortWrite(1, 5, ENOSPC);
    EXPECT_THROW(ini.writeString("General", "B", "2"), EIniFileException);
    EXPECT_EQ(readBytes(path), before);
}

// An update reads the file once and replaces it once, and its bytes are those of the same
// changes made one access at a time.
TEST_F(Profile, AnUpdateIsOneRewriteWithTheBytesOfSingleChanges) {
    // The starting files cover an empty file, sections repeated and spelled in other letter cases,
    // LF line ends with blank lines, and a byte order mark with a repeated [General].
    const std::string starts[] = {
        "",
        "[General]\r\nA=1\r\n",
        "[files]\r\nFile0=x\r\n[General]\r\npocetsouboru=9\r\n\r\n[Other]\r\nk=v\r\n"
        "[Files]\r\nFile9=y\r\n",
        "; comment\nX=1\n[General]\n\nA=1\n\n\n[Files]\n\n[Tail]\n",
        "\xEF\xBB\xBF[General]\nA=1\n[General]\nPocetSouboru=4\n",
    };
    // The generic lambda lets the same sequence of changes run against an IniFile, where each
    // change is one rewrite, and against an IniDocument inside update().
    const auto changes = [](auto& target) {
        target.eraseSection("Files");
        target.writeString("General", "PocetSouboru", "3");
        for (int i = 0; i < 3; ++i) {
            target.writeString("Files", "File" + std::to_string(i), "/data/" + std::to_string(i));
        }
        target.writeString("general", "A", "changed");
        target.writeString("Files", "FILE1", "/data/one");
    };
    for (const std::string& start : starts) {
        writeBytes(path, start);
        changes(ini);
        const std::string oneAtATime = readBytes(path);

        writeBytes(path, start);
        platform::FileFaults faults;
        ini.update([&](platform::IniDocument& document) { changes(document); });
        EXPECT_EQ(readBytes(path), oneAtATime) << testing::PrintToString(start);
        // Two opens means one to read the old file and one to create the temporary file, so the
        // ten changes cost a single rewrite.
        EXPECT_EQ(faults.calls(platform::FileOperation::Open), 2) << "one read, one new file";
        EXPECT_EQ(faults.calls(platform::FileOperation::Rename), 1);
    }
}

TEST_F(Profile, AnUpdateThatThrowsChangesNothing) {
    writeBytes(path, "[General]\r\nA=1\r\n");
    // The callback's exception passes out of update() unchanged, and the document's changes are
    // dropped before any file is written.
    EXPECT_THROW(ini.update([](platform::IniDocument& document) {
        document.writeString("General", "A", "2");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(readBytes(path), "[General]\r\nA=1\r\n");
}
