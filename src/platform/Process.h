#pragma once
// Starting a child process and waiting for it.

#include <chrono>
#include <optional>
#include <vector>

#include "platform/FileHandle.h"
#include "platform/Text.h"

namespace platform {

// How a child process that was waited for ended.
struct ChildRun {
    bool started = false;  // false: the program could not be started at all
    bool timedOut = false; // it was still running at the time limit and was ended
    // When it ended by itself: its exit code, 128 + the signal number when a signal ended it,
    // -1 when its status could not be collected.
    int exitCode = -1;
};

// Starts `program` with `arguments` as separate arguments (no shell, no quoting), inheriting the
// environment and the standard handles, and waits for it to end. With a `standardError` handle
// the child writes its standard error there instead (a file: a pipe that nobody reads could fill
// and stop the child); the caller keeps and closes the handle.
//
// Without a `limit` the wait has no end. With one, the child gets a process group of its own;
// when it is still running at the limit, the group gets SIGTERM (so that a gpg can remove its
// lock files), then SIGKILL when it has not ended a few seconds later, and the wait returns only
// once the child is gone. A child in a group of its own is not in the terminal's foreground, so
// it cannot ask its questions there: only unattended callers should give a limit.
ChildRun runChild(const Text& program, const std::vector<Text>& arguments,
                  std::optional<std::chrono::milliseconds> limit = std::nullopt,
                  FileHandle standardError = kNoFileHandle);

// runChild without a limit: the exit code, or nullopt when the program could not be started
// (missing, not executable, no resources).
std::optional<int> runAndWait(const Text& program, const std::vector<Text>& arguments);

} // namespace platform
