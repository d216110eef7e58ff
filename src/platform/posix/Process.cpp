#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long a child that got SIGTERM at its limit may take to clean up before it gets SIGKILL.
constexpr auto kTerminationGrace = std::chrono::seconds(5);
// How often a wait with a limit looks at the child: small against any limit worth giving.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Waits until the child has ended or `deadline` has passed, without collecting it, so that its
// process id, which is also its group's id, cannot be reused meanwhile. True when it has ended
// (or cannot be waited for at all).
bool endsBefore(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            if (info.si_pid == pid) {
                return true;
            }
        } else if (errno != EINTR) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Collects the ended child: its exit code, 128 + the signal that ended it, or -1.
int collect(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1; // started, but reaped elsewhere (SIGCHLD ignored)
        }
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Starts the program, in a process group of its own when asked, with its standard error on
// `standardError` unless that is no handle; 0 when it could not be started.
pid_t spawn(const Text& program, const std::vector<Text>& arguments, bool ownGroup,
            FileHandle standardError) {
    std::vector<std::string> utf8;
    utf8.reserve(arguments.size() + 1);
    utf8.push_back(toUtf8(program));
    for (const Text& argument : arguments) {
        utf8.push_back(toUtf8(argument));
    }
    std::vector<char*> argv;
    for (std::string& argument : utf8) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        return 0;
    }
    if (ownGroup) {
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        ::posix_spawnattr_destroy(&attributes);
        return 0;
    }
    // The duplicate on descriptor 2 is open in the child whatever the handle's close-on-exec.
    bool ready = standardError == kNoFileHandle ||
                 ::posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO) == 0;
    // posix_spawn reports a failed exec as its own error, so "could not start" is exact.
    pid_t pid = 0;
    ready = ready && ::posix_spawn(&pid, utf8.front().c_str(), &actions, &attributes, argv.data(),
                                   environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return ready ? pid : 0;
}

} // namespace

ChildRun runChild(const Text& program, const std::vector<Text>& arguments,
                  std::optional<std::chrono::milliseconds> limit, FileHandle standardError) {
    const pid_t pid = spawn(program, arguments, limit.has_value(), standardError);
    if (pid == 0) {
        return {};
    }
    if (!limit || endsBefore(pid, Clock::now() + *limit)) {
        return {.started = true, .timedOut = false, .exitCode = collect(pid)};
    }
    ::kill(-pid, SIGTERM);
    endsBefore(pid, Clock::now() + kTerminationGrace);
    ::kill(-pid, SIGKILL); // also what is left of its group, a wrapper's children included
    collect(pid);
    return {.started = true, .timedOut = true, .exitCode = -1};
}

std::optional<int> runAndWait(const Text& program, const std::vector<Text>& arguments) {
    const ChildRun run = runChild(program, arguments);
    return run.started ? std::optional<int>(run.exitCode) : std::nullopt;
}

} // namespace platform
