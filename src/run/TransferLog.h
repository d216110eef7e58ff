#pragma once
// The transfer log: a text file to which the send run and its stages write one line per step,
// so that an operator can see afterwards what an unattended run did. Switched on, placed and put
// in result-only mode by three settings that the run reads at its start.
//
// Nothing here ever reports a failure: a lost entry must not change the run. The log is never
// written over Settings.ini, the program itself or a listed data file (the guard), under any name
// that leads to one of them.

#include <functional>
#include <optional>
#include <vector>

#include "platform/FileSet.h"
#include "platform/Text.h"

namespace run {

class TransferLog {
public:
    // `listedFiles` gives the data file list as it is now; the guard keeps the log away from
    // those files.
    explicit TransferLog(std::function<std::vector<Text>()> listedFiles);

    bool LogEnabled = false;    // log lines are written at all
    bool LogResultOnly = false; // the log keeps only its last entry
    Text LogPath;               // the log file, used exactly as stored

    // One entry: with `stamp` the local time as D.M.YYYY h:m:s and a blank first; every line
    // feed is written as CR LF. Does nothing unless LogEnabled.
    void WriteLog(Text text, bool stamp);
    // Cuts a log of 100000 bytes or more to its last 10000 bytes read as text, followed by the
    // trim mark.
    void TrimLog();

    // The data file list has changed, or a run starts (a source deleted or moved by an earlier
    // run may have left its inode number to a new file, the log among them): the guard learns
    // the listed files afresh when it next needs them.
    void ForgetListedFiles();

    // True when a log at `path` would write over Settings.ini, the program itself or one of the
    // `listed` data files (under any name: links count). Such a log is never written, and the
    // configuration dialog refuses the path.
    static bool WouldOverwrite(const Text& path, const std::vector<Text>& listed);

private:
    // True when LogPath is none of the files that WouldOverwrite keeps the log away from.
    bool pathIsSafe();

    std::function<std::vector<Text>()> listedFiles_;
    // The listed files as the guard knows them, until ForgetListedFiles.
    std::optional<platform::FileSet> knownListedFiles_;
};

} // namespace run
