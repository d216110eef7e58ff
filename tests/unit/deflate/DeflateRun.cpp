/*
 * Runs the compressor over an in-memory string by passing it two callbacks that share one Context:
 * read_input hands out input slices shaped by DeflateOptions, and write_output collects what the
 * bit writer flushes. deflate_bytes builds the compressor state and, when asked, ParallelParse
 * workers guarded by a watchdog. It then initialises the bit writer, ct and match finder in turn,
 * runs the compress loop and gathers the bytes, count, check text, flags and worker statistics.
 */
#include "DeflateRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "zip/deflate/Deflate.h"
#include "zip/deflate/ParallelParse.h"

namespace deflatetest {

namespace {

// Reached by both callbacks through state->context; calls counts input callback invocations.
struct Context {
    std::string_view input;
    size_t read_pos = 0;
    uint32_t calls = 0;
    const DeflateOptions* options = nullptr;
    std::string output;
};

int32_t read_input(void* context, uint8_t* buffer, uint32_t size) {
    auto* c = static_cast<Context*>(context);
    // The answer is the least of the size asked, the bytes left, max_read and the cycled
    // read_sizes entry; with read_sizes {3,5}, calls 1, 2, 3 get at most 3, 5, 3 bytes.
    size_t n = std::min<size_t>(size, c->input.size() - c->read_pos);
    if (c->options->max_read != 0) {
        n = std::min<size_t>(n, c->options->max_read);
    }
    const std::vector<uint32_t>& sizes = c->options->read_sizes;
    if (!sizes.empty()) {
        n = std::min<size_t>(n, sizes[c->calls % sizes.size()]);
    }
    // calls is incremented first, so short_call and end_call count from 1 and a value of 0 never
    // matches.
    if (++c->calls == c->options->short_call) {
        n /= 2;
    }
    if (c->calls == c->options->end_call) {
        n = 0;
    }
    if (n == 0) {
        // An exhausted input or a forced end both answer end_answer, which may be negative.
        return c->options->end_answer;
    }
    std::memcpy(buffer, c->input.data() + c->read_pos, n);
    c->read_pos += n;
    return static_cast<int32_t>(n);
}

// Takes all pending bytes or none: a refusal returns 0 and leaves *pending as it was.
int32_t write_output(void* context, uint8_t* buffer, uint32_t* pending) {
    auto* c = static_cast<Context*>(context);
    if (*pending == 0) {
        return 0;
    }
    if (c->output.size() + *pending > c->options->refuse_after) {
        return 0;
    }
    c->output.append(reinterpret_cast<const char*>(buffer), *pending);
    const auto written = static_cast<int32_t>(*pending);
    *pending = 0;
    return written;
}

// Ends the test program with a message when a parallel run has not ended after two minutes (a
// hang), rather than leaving it to the test's own time limit.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              // The predicate also covers a done_ set before the wait begins.
              if (!ended_.wait_for(lock, std::chrono::minutes(2), [this] { return done_; })) {
                  std::fprintf(stderr, "deflate_bytes: the parallel parse hangs\n");
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard guard(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    // Declared last so the mutex, condition and flag exist before the thread starts using them.
    std::thread thread_;
};

} // namespace

DeflateRun deflate_bytes(std::string_view input, const DeflateOptions& options) {
    Context context;
    context.input = input;
    context.options = &options;
    std::vector<uint8_t> out_buffer(options.out_capacity);

    auto state = std::make_unique<CompressorState>();
    state->context = &context;
    state->level = options.level;
    state->read_input = read_input;
    state->write_output = write_output;

    // The watchdog outlives the workers: it also guards their stop in the destructor.
    std::optional<Watchdog> watchdog;
    std::unique_ptr<ParallelParse> parallel;
    if (options.parallel) {
        watchdog.emplace();
        parallel = std::make_unique<ParallelParse>(*options.parallel);
        state->parallel = parallel.get();
    }

    DeflateRun run;
    bitwriter_init(state.get(), out_buffer.data(), options.out_capacity, true);
    ct_init(state.get());
    // match_init writes the general purpose flags into run.flags, so run must exist first.
    match_init(state.get(), options.level, &run.flags);
    run.reported = options.compress ? options.compress(state.get()) : compress_lazy(state.get());
    run.check_text = state->check_text;
    if (parallel != nullptr) {
        run.parallel = parallel->statistics();
    }
    // Taken only after compression, since write_output appends to it until then.
    run.bytes = std::move(context.output);
    return run;
}

uint64_t fnv1a(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char b : bytes) {
        hash = (hash ^ b) * 1099511628211ull;
    }
    return hash;
}

} // namespace deflatetest
