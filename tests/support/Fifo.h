#pragma once
// A named pipe for tests of code that must never wait on one. Code that would wait (for the
// other end to open, or for a writer that never closes) is set free by a watchdog after a bound,
// so that a broken build fails the test instead of hanging it: the watchdog opens the pipe itself,
// which lets a waiting open through, closes every end the test holds, which ends a waiting read,
// remembers that it had to, and goes on doing so until the end.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// Why a test of named pipes skips on Windows (its tests are built without the pipes).
inline constexpr const char* kNoNamedPipes = "Windows has no named pipes in its file system";

class Fifo {
public:
    // Makes the pipe at `path`. With `holdWriter` the test keeps a writer open on it that never
    // writes and never closes (until the watchdog or the end).
    explicit Fifo(std::string path, bool holdWriter = false,
                  std::chrono::seconds bound = std::chrono::seconds(10));
    ~Fifo();
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    const std::string& path() const { return path_; }

    // True when the watchdog had to set something free: the code under test waited.
    bool watchdogFired() const;

private:
    void watch(std::chrono::seconds bound);
    void release();

    std::string path_;
    int heldEnd_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    bool fired_ = false;
    std::thread watchdog_;
};

} // namespace testsupport
