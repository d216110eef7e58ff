// The packing stage: the archive in the work folder as archive readers see it, its log lines, the
// caption while it packs, the record of which files went into it whole, and the files that did
// not, each with its reason.

#include <filesystem>
#include <functional>
#include <optional>

#include "support/ArchiveReaders.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "support/ReadOnlyFolder.h"
#include "support/SystemTraits.h"
#include "unit/run/RunFixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <atomic>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "support/Fifo.h"
#endif

using platform::cz;
using testsupport::randomBytes;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace fs = std::filesystem;

namespace {

// Size and modification time (nanoseconds since 1970) as the system tells them.
std::pair<std::int64_t, std::int64_t> sizeAndTime(const std::string& path) {
#ifdef _WIN32
    // Reads size and last write time by path, without opening the file, so the file is not touched
    // before it is compared.
    WIN32_FILE_ATTRIBUTE_DATA info{};
    EXPECT_TRUE(
        ::GetFileAttributesExW(testsupport::pathOf(path).c_str(), GetFileExInfoStandard, &info))
        << path;
    // Joins the high and low 32-bit halves that Windows hands out into one 64-bit value.
    const auto join = [](DWORD high, DWORD low) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    };
    const std::int64_t ticks = join(info.ftLastWriteTime.dwHighDateTime,
                                    info.ftLastWriteTime.dwLowDateTime); // 100 ns since 1601
    // Subtracting 116444736000000000, the count of 100 ns ticks from 1601 to 1970, moves the epoch
    // to 1970; times 100 gives nanoseconds, so a tick count equal to that constant becomes 0.
    return {join(info.nFileSizeHigh, info.nFileSizeLow), (ticks - 116444736000000000) * 100};
#else
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Seconds and nanoseconds of st_mtim are combined into the same nanosecond count as on
    // Windows.
    return {info.st_size, info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec};
#endif
}

#ifndef _WIN32

// Appends to a file from a thread of its own as soon as something reads it, so that the bytes
// arrive while the packing reads it. Gives up after ten seconds.
class GrowOnFirstRead {
public:
    // The watch is added before the thread starts, so the first read cannot slip by; the thread
    // starts in the body, after stop_ and grew_ are initialized.
    explicit GrowOnFirstRead(std::string path)
        : path_(std::move(path)), watch_(::inotify_init1(IN_CLOEXEC)) {
        ::inotify_add_watch(watch_, path_.c_str(), IN_ACCESS);
        thread_ = std::thread([this] { growAtFirstRead(); });
    }
    // stop_ is set before join, so a thread that never saw a read ends within one more 10 ms poll.
    ~GrowOnFirstRead() {
        stop_ = true;
        thread_.join();
        ::close(watch_);
    }
    GrowOnFirstRead(const GrowOnFirstRead&) = delete;
    GrowOnFirstRead& operator=(const GrowOnFirstRead&) = delete;

    bool grew() const { return grew_; }

private:
    void growAtFirstRead() {
        // 1000 polls of 10 ms each give the ten seconds after which it gives up.
        for (int polls = 0; polls < 1000 && !stop_; ++polls) {
            pollfd ready{watch_, POLLIN, 0};
            // Any event means the file was read: it appends once and returns, without reading the
            // event itself.
            if (::poll(&ready, 1, 10) > 0) {
                std::FILE* file = std::fopen(path_.c_str(), "ab");
                std::fputs("more bytes, written while the file is read", file);
                std::fclose(file);
                grew_ = true;
                return;
            }
        }
    }

    std::string path_;
    int watch_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> grew_{false};
};

// Files that this process writes cannot grow past `bytes` while the object lives: a write beyond
// fails as on a full disk (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, and the hard limit is kept from saved_; SIGXFSZ is ignored
    // first, so that a write over the limit fails with EFBIG instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back the saved limit, then the saved handler.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};
#endif

class ArchiveStage : public runtest::RunFixture {
protected:
    // "unset" and -1 are sentinels that show whether ZipDataFiles wrote its two output values.
    Text archivePath = "unset";
    std::int64_t archiveSize = -1;
    // The path at which every test expects the archive, in the work folder.
    const std::string archive = work("_ftp_file.zip");

    void SetUp() override { openWorkFolder(); }

    // The stage on its own, with the log that a run would have switched on.
    int pack() {
        // Logging is switched on here, so logBytes holds exactly the lines this stage writes.
        run.Log.LogEnabled = true;
        run.Log.LogPath = logPath;
        return run.ZipDataFiles(archivePath, archiveSize);
    }

    // The stage's two closing lines for `packed` files and the archive's size.
    std::string countLines(int packed, std::int64_t size) const {
        // countLines(3, 1234) gives a stamped "Zazipováno celkem 3" followed by a stamped
        // "Zazipováno celkem 3; celková velikost 1234 bytů".
        const std::string count = "Zazipováno celkem " + std::to_string(packed);
        return stamped(count) +
               stamped(count + "; celková velikost " + std::to_string(size) + " bytů");
    }
};

// Three files of different kinds: 500 lines of Czech text, 70000 random bytes from seed 1, and a
// file whose own name holds Czech letters.
TEST_F(ArchiveStage, PacksEveryListedFileInListOrderUnderItsName) {
    std::string text;
    for (int line = 1; line <= 500; ++line) {
        text += "Zpráva číslo " + std::to_string(line) + ";Příliš žluťoučký kůň\r\n";
    }
    const std::string textFile = dataFile("zprava.txt", text);
    const std::string binaryFile = dataFile("data.bin", randomBytes(70000, 1));
    const std::string czechFile = dataFile("Účty září.csv", "1;2;3\n");
    list({textFile, binaryFile, cz(czechFile)});

    // The return values these tests expect: 1 when a file went in whole, 0 when the name is
    // blocked, 2 for an empty list, 3 for an archive that cannot be completed, 4 when no file went
    // in whole.
    EXPECT_EQ(pack(), 1);
    EXPECT_EQ(archivePath, archive);
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_EQ(archiveSize, static_cast<std::int64_t>(fs::file_size(archive)));
    EXPECT_EQ(logBytes(), countLines(3, archiveSize));

    // Several archive readers must accept the file, and Python's reader supplies the entries in
    // the archive's order.
    ziptest::expectReadersAccept(archive);
    const auto entries = ziptest::readWithPython(archive);
    ASSERT_EQ(entries.size(), 3u);
    const std::vector<std::pair<Text, std::string>> expected = {{"zprava.txt", text},
                                                                {"data.bin", readBytes(binaryFile)},
                                                                {cz("Účty září.csv"), "1;2;3\n"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].first) << i << ": the name in Windows-1250";
        EXPECT_EQ(entries[i].data, expected[i].second) << i;
    }

    ASSERT_EQ(run.PackedFiles.size(), 3u);
    const std::vector<std::string> paths = {textFile, binaryFile, czechFile};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const run::PackedFile& packed = run.PackedFiles[i];
        // Each record keeps the path as it was listed, so the third one is in its cz form.
        EXPECT_EQ(packed.path, i == 2 ? cz(paths[i]) : paths[i]);
        EXPECT_TRUE(packed.whole) << i;
        // Size and time must equal what the system reports for the source file, so they describe
        // the very copy that was packed.
        EXPECT_EQ(std::make_pair(packed.size, packed.modifyTime), sizeAndTime(paths[i])) << i;
    }
}

TEST_F(ArchiveStage, TheCaptionCountsTheFilesAndComesBackAfterwards) {
    list({dataFile("a.txt", "a"), dataFile("b.txt", "b"), dataFile("c.txt", "c")});
    window.SetCaption(cz("Zipování souborů..."));
    // One caption per file, taken at each message pump, with its index and the total.
    EXPECT_EQ(captionsAtPumps([&] { EXPECT_EQ(pack(), 1); }),
              (std::vector<Text>{
                  cz("Zipování souborů... - soubor 1 / celkově 3 soubory(ů)"),
                  cz("Zipování souborů... - soubor 2 / celkově 3 soubory(ů)"),
                  cz("Zipování souborů... - soubor 3 / celkově 3 soubory(ů)"),
              }));
    // Once packing ends, the caption is the one set before it.
    EXPECT_EQ(caption(), cz("Zipování souborů..."));
}

TEST_F(ArchiveStage, TheArchiveOfAnEarlierRunIsReplaced) {
    writeBytes(archive, "an archive of yesterday");
    list({dataFile("a.txt", "abc")});
    EXPECT_EQ(pack(), 1);
    // The log first names the old archive it deleted, then gives the counts; 139 is the size of
    // the new one-entry archive.
    EXPECT_EQ(logBytes(), stamped("Mazání starého souboru " + archive) + countLines(1, 139));
    EXPECT_EQ(ziptest::readWithPython(archive).size(), 1u);
}

TEST_F(ArchiveStage, WhatIsPlantedAtTheArchiveNameIsRemovedNotFollowed) {
    // The temporary folder may be shared: a link there must neither block every later run nor
    // lead the archive elsewhere, and a folder in the way stops the packing at once.
    const std::string victim = programFolder.file("victim.txt");
    list({dataFile("a.txt", "abc")});
    // A folder at the archive's name makes the stage return 0 and is left in place.
    fs::create_directory(archive);
    EXPECT_EQ(pack(), 0);
    EXPECT_TRUE(fs::is_directory(archive));
    fs::remove(archive);
    // Skips where symbolic links cannot be made; the message says the folder case has already been
    // checked.
    SKIP_WITHOUT_SYMBOLIC_LINKS(programFolder.path()) << " (a folder in the way was tried)";
    // Both a dangling link and one to an existing file are tried: the link is replaced by a real
    // archive, and nothing is written through it.
    for (const std::string& target : {programFolder.file("nowhere.zip"), victim}) {
        SCOPED_TRACE(target);
        writeBytes(victim, "not to be overwritten");
        fs::create_symlink(target, archive);
        EXPECT_EQ(pack(), 1);
        EXPECT_FALSE(fs::is_symlink(archive));
        EXPECT_EQ(ziptest::readWithPython(archive).size(), 1u);
        EXPECT_FALSE(fs::exists(programFolder.file("nowhere.zip")));
        EXPECT_EQ(readBytes(victim), "not to be overwritten");
        fs::remove(archive);
    }
}

TEST_F(ArchiveStage, AnOldArchiveThatCannotBeDeletedStopsThePacking) {
    writeBytes(archive, "an archive of yesterday");
    list({dataFile("a.txt", "abc")});
    // Making the work folder read-only keeps the old archive from being deleted; some systems
    // cannot enforce that, and the test is then skipped.
    testsupport::ReadOnlyFolder readOnly(work(""));
    if (!readOnly.effective()) {
        GTEST_SKIP() << "the work folder cannot be made read-only here";
    }
    EXPECT_EQ(pack(), 0);
    EXPECT_EQ(archivePath, archive);
    // The size stays at its sentinel, because no archive was closed.
    EXPECT_EQ(archiveSize, -1) << "no size without a closed archive";
    EXPECT_EQ(logBytes(), stamped("Mazání starého souboru " + archive));
    EXPECT_EQ(readBytes(archive), "an archive of yesterday");
    EXPECT_TRUE(run.PackedFiles.empty());
}

// What the check found but could not go into the archive whole is not counted, is named with
// the system's or the writer's reason, and is not sent; the others are.
TEST_F(ArchiveStage, AFileThatCannotBePackedWholeIsNamedWithItsReasonAndNotCounted) {
    struct Case {
        const char* what;
        std::function<std::string()> arrange; // makes the file in the middle; its path
        std::string reason;
    };
#ifndef _WIN32
    // The pipe and the size limit live outside the lambdas, so they outlast the arrange call and
    // can be ended after packing.
    std::optional<testsupport::Fifo> fifo;
    std::optional<FileSizeLimit> limit;
#endif
    std::vector<Case> cases = {
        {"vanished after the check", [&] { return programFolder.file("gone.txt"); },
         "soubor nebo adresář neexistuje"},
        {"over the archive's 4 GiB",
         [&] {
             const std::string big = dataFile("big.dat", "");
             // One byte over 4 GiB, beyond what a ZIP without extensions can hold.
             fs::resize_file(big, (4ull << 30) + 1); // sparse: no disk space needed
             return big;
         },
         "archiv ZIP by přesáhl 4 GiB nebo 65535 souborů"},
    };
#ifdef _WIN32
    // No named pipes among a folder's entries, and no limit of a process's file sizes.
    cases.push_back(
        {"no regular file any more", [] { return std::string("NUL"); }, "není to obyčejný soubor"});
#else
    cases.push_back({"no regular file any more",
                     [&] {
                         fifo.emplace(programFolder.file("pipe"));
                         return fifo->path();
                     },
                     "není to obyčejný soubor"});
    cases.push_back({"a disk that fills up",
                     [&] {
                         const std::string bulky = dataFile("bulky.bin", randomBytes(300000, 4));
                         // The limit is set last, after the 300000-byte file has been written, and
                         // lies below that file's size.
                         limit.emplace(200000); // room for the small files, not for this one
                         return bulky;
                     },
                     "byla překročena největší povolená velikost souboru"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list, the log and the archive are cleared before each case, so that each log
        // comparison sees only this case's lines.
        clearList();
        fs::remove(logPath);
        fs::remove(archive);
        const std::string first = dataFile("a.txt", "a");
        const std::string last = dataFile("c.txt", "c");
        const std::string left = c.arrange();
        list({first, left, last});

        // The stage still returns 1, because the first and last files go in whole.
        EXPECT_EQ(pack(), 1);
#ifndef _WIN32
        // The limit is lifted at once, so that the log read and the next case's files are not cut
        // short.
        limit.reset();
#endif
        EXPECT_EQ(logBytes(),
                  stamped("Soubor " + left + " se nepodařilo celý zazipovat: " + c.reason + ".") +
                      countLines(2, archiveSize));
        // NotPacked names only the middle file, while PackedFiles keeps a record for all three,
        // marking the middle one as not whole.
        EXPECT_EQ(run.NotPacked, std::vector<Text>{left});
        const auto entries = ziptest::readWithPython(archive);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].name, "a.txt");
        EXPECT_EQ(entries[1].name, "c.txt");
        ASSERT_EQ(run.PackedFiles.size(), 3u);
        EXPECT_TRUE(run.PackedFiles[0].whole);
        EXPECT_FALSE(run.PackedFiles[1].whole);
        EXPECT_TRUE(run.PackedFiles[2].whole);
#ifndef _WIN32
        fifo.reset();
#endif
    }
#ifdef _WIN32
    // The skip comes after the loop, so the other cases still ran on Windows.
    GTEST_SKIP() << "a disk that fills up is not tried: Windows limits no process's file sizes";
#endif
}

TEST_F(ArchiveStage, AFileThatWasMissingAtTheCheckIsNotNamedAgain) {
    const std::string gone = programFolder.file("gone.txt");
    list({dataFile("a.txt", "a"), gone});
    run.Log.LogEnabled = true;
    run.Log.LogPath = logPath;
    Text badName;
    // The check returns 2 here and logs the missing file itself; its log is then removed, so that
    // only the packing's lines are compared.
    ASSERT_EQ(run.CheckDataFile(badName), 2);
    fs::remove(logPath);
    EXPECT_EQ(pack(), 1);
    // The packing does not name a file that the check has already named, nor add it to NotPacked.
    EXPECT_EQ(logBytes(), countLines(1, archiveSize)) << "the check has named it";
    EXPECT_TRUE(run.NotPacked.empty());
}

TEST_F(ArchiveStage, AnArchiveWithoutAWholeFileIsNothingToSend) {
    const std::string gone = programFolder.file("gone.txt");
    list({gone});
    // With no file whole the stage returns 4, but the archive still exists and the log gives 0 as
    // the count.
    EXPECT_EQ(pack(), 4);
    EXPECT_EQ(archivePath, archive);
    EXPECT_EQ(logBytes(),
              stamped("Soubor " + gone +
                      " se nepodařilo celý zazipovat: soubor nebo adresář neexistuje.") +
                  countLines(0, archiveSize));
    EXPECT_EQ(run.NotPacked, std::vector<Text>{gone});
}

TEST_F(ArchiveStage, AFileThatGrowsWhileItIsPackedDoesNotCountAsWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows tells no first read of a file (inotify is Linux's)";
#else
    // 4 MiB of random bytes from seed 2, followed by a small file that stays steady.
    const std::string growing = dataFile("growing.bin", randomBytes(4 << 20, 2));
    const std::string steady = dataFile("steady.txt", "steady");
    list({growing, steady});
    {
        GrowOnFirstRead grower(growing);
        EXPECT_EQ(pack(), 1);
        ASSERT_TRUE(grower.grew()) << "the file did not grow while it was packed";
    }
    ASSERT_EQ(run.PackedFiles.size(), 2u);
    EXPECT_FALSE(run.PackedFiles[0].whole);
    EXPECT_TRUE(run.PackedFiles[1].whole);
    EXPECT_EQ(logBytes(), stamped("Soubor " + growing +
                                  " se nepodařilo celý zazipovat: soubor se během zipování "
                                  "změnil.") +
                              countLines(1, archiveSize));
    EXPECT_EQ(run.NotPacked, std::vector<Text>{growing});
#endif
}

// On a full disk the central directory is lost: such an archive is no archive, whatever its size.
TEST_F(ArchiveStage, AnArchiveThatCannotBeCompletedIsNotSentAndNothingCountsAsPacked) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows limits no process's file sizes, which stands in for a full disk";
#else
    // A first full run measures the size of the complete archive.
    list({dataFile("a.bin", randomBytes(200000, 3))});
    ASSERT_EQ(pack(), 1);
    const auto completeSize = fs::file_size(archive);
    fs::remove(logPath);
    {
        // Room for the entry, not for its central header and the end record.
        FileSizeLimit limit(completeSize - 30);
        // 3 means the archive could not be completed.
        EXPECT_EQ(pack(), 3);
    }
    EXPECT_EQ(archivePath, archive);
    // The size is 0, not the -1 sentinel, and the incomplete file is deleted.
    EXPECT_EQ(archiveSize, 0);
    EXPECT_FALSE(fs::exists(archive)) << "the incomplete archive is deleted";
    EXPECT_EQ(logBytes(), stamped("Mazání starého souboru " + archive) +
                              stamped("Zazipováno celkem 1") +
                              stamped("Archiv " + archive + " se nepodařilo dokončit.") +
                              stamped("Zazipováno celkem 1; celková velikost 0 bytů"));
    ASSERT_EQ(run.PackedFiles.size(), 1u);
    EXPECT_FALSE(run.PackedFiles[0].whole);
#endif
}

TEST_F(ArchiveStage, AnEmptyListPacksNothingAndLeavesNoOpenArchive) {
    // An empty list returns 2 and leaves the size at -1.
    EXPECT_EQ(pack(), 2);
    EXPECT_EQ(archivePath, archive);
    EXPECT_EQ(archiveSize, -1);
    // An empty ZIP, its end record alone: the 4-byte signature and 18 zero bytes, 22 bytes in all.
    EXPECT_EQ(readBytes(archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // Nothing is logged, not even the count lines.
    EXPECT_EQ(logBytes(), "");
}

} // namespace
