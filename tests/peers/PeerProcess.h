#pragma once
// A test peer that runs as a process of its own (a server, the proxy): started in a process
// group of its own with its output in a file, and stopped with everything it started when the
// object goes, also when a test fails. Every wait is bounded.
//
// The peers are Linux programs. A Windows test program, which runs under wine and cannot start
// them, has them started by peer_starter.py on the Linux side (win/PeerProcess.cpp): the file
// whose Linux path SENDER_PEER_STARTER_FILE holds has the starter's port on 127.0.0.1, and paths
// on wine's drive Z: reach the peer as the Linux paths they are.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

namespace peers {

class PeerProcess {
public:
    // Starts `arguments[0]` (a full path on Linux) with the rest as its arguments; standard
    // output and error go to `logPath`, standard input comes from /dev/null. Throws
    // std::runtime_error when it cannot be started.
    PeerProcess(const std::vector<std::string>& arguments, const std::string& logPath);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // True while the process runs.
    bool running();

    // The exit status once running() has seen the process end (128 + N for signal N).
    int exitStatus() const { return exitStatus_; }

    // Ends the process group: SIGTERM, and SIGKILL after two seconds; waits for the process.
    void stop();

private:
    // The process's id; on Windows the connection to the starter that runs it.
    std::intptr_t process_ = -1;
    int exitStatus_ = -1;
};

// Waits up to `seconds` until `condition()` holds, looking every 20 ms; true when it did.
template <typename Condition>
bool waitFor(Condition condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A fresh folder for a peer's files (its home, its log, its port file) where both the peer and
// the test reach it: the temporary folder; for a Windows test the Linux /tmp through drive Z:.
testsupport::TempFolder peerFolder();

// The whole text of a file; empty when it cannot be read.
std::string fileText(const std::string& path);

// The Debian python interpreter that has pyftpdlib (the first python3 on PATH may be another).
inline constexpr const char* kPython = "/usr/bin/python3";

} // namespace peers
