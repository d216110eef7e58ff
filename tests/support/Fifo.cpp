#include "support/Fifo.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

Fifo::Fifo(std::string path, bool holdWriter, std::chrono::seconds bound) : path_(std::move(path)) {
    // A writer set free with no reader left gets EPIPE instead of a signal that ends the tests.
    std::signal(SIGPIPE, SIG_IGN);
    if (::mkfifo(path_.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make the named pipe " + path_);
    }
    if (holdWriter) {
        // Read and write: opening so never waits, and the pipe has a writer from now on.
        heldEnd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    watchdog_ = std::thread([this, bound] { watch(bound); });
}

Fifo::~Fifo() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    watchdog_.join();
    if (heldEnd_ >= 0) {
        ::close(heldEnd_);
    }
}

bool Fifo::watchdogFired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

void Fifo::watch(std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    if (stop_.wait_for(lock, bound, [this] { return stopping_; })) {
        return;
    }
    // Code that waited once may wait again on its next open: keep setting it free.
    fired_ = true;
    do {
        release();
    } while (!stop_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; }));
}

void Fifo::release() {
    const int both = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (both >= 0) {
        ::close(both);
    }
    if (heldEnd_ >= 0) {
        ::close(heldEnd_);
        heldEnd_ = -1;
    }
}

} // namespace testsupport
