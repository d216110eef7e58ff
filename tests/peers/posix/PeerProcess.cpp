// Peers started here, in a process group of their own (posix_spawn).

#include "peers/PeerProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

// Starts a peer program with posix_spawn in a new process group led by the peer, with standard
// input from /dev/null and standard output and error both going into the log file, and keeps its
// pid in process_. running() polls without blocking; once the peer has ended, it records the exit
// status and kills the rest of the group. stop() sends SIGTERM to the group, waits up to two
// seconds, then sends SIGKILL and reaps the peer. Once the peer is reaped, process_ is -1, so both
// methods do nothing from then on.
extern char** environ;

namespace peers {

PeerProcess::PeerProcess(const std::vector<std::string>& arguments, const std::string& logPath) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0); // a group of its own, so that stop() ends all

    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
    process_ = pid;
}

bool PeerProcess::running() {
    if (process_ < 0) {
        return false;
    }
    const auto pid = static_cast<pid_t>(process_);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        // A peer ended by a signal reports 128 plus the signal number, as shells do, so SIGKILL
        // (9) gives 137.
        exitStatus_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        ::kill(-pid, SIGKILL); // whatever it started goes with it
        process_ = -1;
        return false;
    }
    return true;
}

testsupport::TempFolder peerFolder() {
    return testsupport::TempFolder();
}

void PeerProcess::stop() {
    if (process_ < 0) {
        return;
    }
    const auto pid = static_cast<pid_t>(process_);
    ::kill(-pid, SIGTERM);
    int status = 0;
    const bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 2.0);
    ::kill(-pid, SIGKILL);
    // SIGKILL goes to the group either way, so children that ignored SIGTERM still end. If the
    // peer itself outlived the wait, the blocking waitpid reaps it after that kill and retries
    // when a signal interrupts it.
    if (!ended) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    process_ = -1;
}

} // namespace peers
