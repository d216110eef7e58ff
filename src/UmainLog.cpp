// The transfer log: one entry per WriteLog, the file opened and closed each time so that every
// line is on disk when the call returns; a trim at the start of a run keeps it small. Nothing
// here ever reports a failure: a lost entry must not change the run.

#include <array>
#include <string>
#include <vector>

#include "Umain.h"
#include "Unitpom.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

using platform::TextFile;

namespace {

// A log of this size or more is cut at the start of the next run...
constexpr std::int64_t kTrimThreshold = 100000;
// ... to at most this many bytes of its end.
constexpr std::size_t kKeptTail = 10000;
static_assert(kKeptTail < kTrimThreshold);

platform::FileSet fileSetOf(const std::vector<Text>& paths) {
    platform::FileSet files;
    for (const Text& path : paths) {
        files.add(path);
    }
    return files;
}

// True when a log at `path` would write over one of the `listed` files, or over a file that no
// log may ever write over, whatever the list holds.
bool overwrites(const platform::FileSet& listed, const Text& path) {
    return fileSetOf({SettingsFilePath(), platform::programFile()}).contains(path) ||
           listed.contains(path);
}

// D.M.YYYY h:m:s, no leading zeros, then the blank before the text.
Text stampNow() {
    const auto now = platform::localNow();
    const auto n = [](int value) { return std::to_string(value); };
    return n(now.day) + "." + n(now.month) + "." + n(now.year) + " " + n(now.hour) + ":" +
           n(now.minute) + ":" + n(now.second) + " ";
}

} // namespace

bool TForm1::LogWouldOverwrite(const Text& path, const std::vector<Text>& listed) {
    return overwrites(fileSetOf(listed), path);
}

bool TForm1::logPathIsSafe() {
    if (!listedFiles_) {
        listedFiles_ = fileSetOf(ListItems());
    }
    return !overwrites(*listedFiles_, LogPath);
}

void TForm1::WriteLog(Text text, bool stamp) {
    if (!LogEnabled || !logPathIsSafe()) {
        return;
    }
    auto file =
        TextFile::open(LogPath, LogResultOnly ? TextFile::Mode::Truncate : TextFile::Mode::Append);
    if (!file) {
        return;
    }
    if (stamp) {
        text.insert(0, stampNow());
    }
    text += '\n';
    file->write(text);
    file->close();
}

void TForm1::TrimLog() {
    if (!platform::fileExists(LogPath) || !logPathIsSafe()) {
        return;
    }
    auto file = TextFile::open(LogPath, TextFile::Mode::Read);
    if (!file || !file->seek(0, TextFile::Origin::End)) {
        return;
    }
    const std::int64_t size = file->tell();
    if (size < kTrimThreshold) {
        return;
    }
    std::array<char, kKeptTail> buffer;
    if (!file->seek(size - static_cast<std::int64_t>(kKeptTail), TextFile::Origin::Begin)) {
        return;
    }
    // Text mode: each CR LF arrives as one line feed, so fewer bytes may come.
    const std::size_t read = file->read(buffer.data(), buffer.size());
    file->close();
    if (read == 0) {
        return;
    }
    // The tail is bytes: a NUL byte (a logged path may hold one) is kept like any other.
    const Text tail(buffer.data(), read);

    auto rewritten = TextFile::open(LogPath, TextFile::Mode::Truncate);
    if (!rewritten) {
        return;
    }
    rewritten->write(tail);
    rewritten->write("\n-----------------------------------------\n");
    rewritten->close();
}
