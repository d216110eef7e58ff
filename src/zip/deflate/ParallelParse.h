#pragma once
// The lazy loop on more than one core, with exactly the output of the single-threaded one.
//
// The match found at a position depends only on the input before and at it, and on the loop's
// state there (whether a byte is held back, and the match found at the position before). So the
// input is cut into segments, and worker threads parse each segment on their own, starting from a
// guessed state with hash chains warmed on the 32 KiB before it; each writes the outcome of its
// searches as records (ParseRecords.h). The calling thread runs the ordinary lazy loop with the
// searches replaced by those records: it follows one segment's parse until the next segment's
// parse stands at the same position in the same state, and from there on follows that one. Each
// parse runs a little past the end of its segment, so that the two overlap; where they never
// meet, the calling thread searches itself until they do. The calling thread alone calls the
// input and output callbacks, in the order and with the sizes of the single-threaded loop: it
// reads ahead through the same calls into a ring from which the workers take their input.
//
// Everything is set up by create(): the workers start there and wait; nothing is allocated while
// an entry is compressed, and the memory does not depend on the input's size. The end of the
// stream, or the destructor, stops and joins the workers. One object serves one compressed stream.
// The threads wait on a plain mutex and condition variable with a stop flag of our own: the
// standard library's stop tokens end a wait through a semaphore that, where the system has no
// futex (Windows), can miss its wake-up and leave a thread waiting forever.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "zip/deflate/MatchFinder.h"

struct CompressorState;

struct ParallelOptions {
    uint32_t workers = 0;                // 0: one per processor
    uint32_t segment_size = 256 * 1024;  // input per speculative parse
    uint32_t overlap = 4 * 1024;         // how far a parse goes on into the next segment
    uint32_t min_input = 3 * 256 * 1024; // shorter input is compressed by the single-threaded loop
    uint32_t record_capacity = 0;        // record bytes per segment; 0: one per input byte
    // While the calling thread searches itself, it waits at each position for the next segment's
    // parse to get there, instead of going on ahead of the workers. Slower, but where the parses
    // meet then depends on the input alone, not on how the threads are scheduled (for tests).
    bool wait_while_searching = false;
};

class ParallelParse {
public:
    // create() starts one worker per processor, up to this many: the memory stays well under
    // 8 MiB, and beyond that the calling thread's own part (the blocks, a tenth of the work)
    // would limit the gain.
    static constexpr uint32_t MOST_WORKERS = 4;

    // Null when the machine has a single processor, when SENDER_DEFLATE_PLAIN is set in the
    // environment (to compare with the single-threaded loop), or when the threads or the memory
    // cannot be had: the compressor then runs single-threaded.
    static std::unique_ptr<ParallelParse> create(const ParallelOptions& options = {});

    explicit ParallelParse(const ParallelOptions& options);
    ~ParallelParse();
    ParallelParse(const ParallelParse&) = delete;
    ParallelParse& operator=(const ParallelParse&) = delete;

    // The bytes this object holds, the workers' match finders included.
    size_t memory_size() const;
    uint32_t worker_count() const { return options_.workers; }

    // How the last stream went, for tests and benchmarks.
    struct Statistics {
        bool engaged = false;  // the workers parsed it
        uint32_t segments = 0; // speculative parses started
        uint32_t meetings = 0; // parses taken over from the next segment's
        uint32_t searches = 0; // times the calling thread went on searching itself
    };
    const Statistics& statistics() const { return stats_; }

private:
    friend uint32_t compress_parallel(CompressorState* state);
    friend class ParallelCommit;

    struct Slot {
        uint32_t segment = 0;
        bool claimed = false;               // a worker parses it, or the caller still needs it
        std::atomic<uint32_t> published{0}; // record bytes ready to read
        std::atomic<bool> finished{false};  // the parse has ended; published is final
        std::atomic<bool> abandon{false};   // the caller no longer needs it: stop
        uint8_t* records = nullptr;
    };
    struct Worker {
        std::unique_ptr<MatchFinder> finder;
        std::atomic<uint64_t> needs{UINT64_MAX}; // the first input byte it will still read
        std::thread thread;
    };

    // --- Input (calling thread) ---
    bool begin(CompressorState* state);
    void end(CompressorState* state);
    void stage(CompressorState* state);
    bool can_stage();
    uint64_t ring_low();
    uint64_t room_end();
    // Where the chunk that holds input offset lies in the ring.
    uint8_t* ring_chunk(uint64_t offset) const {
        return ring_.get() + (offset / CHUNK % ring_chunks_) * CHUNK;
    }
    // The window's input once begin() has put the ring in front of the input callback.
    int32_t read(CompressorState* state, uint8_t* buffer, uint32_t size);
    static int32_t read_for_window(void* context, uint8_t* buffer, uint32_t size);
    // Waits until ready() holds, reading ahead meanwhile whenever the ring has room (a worker may
    // be waiting for input). ready() is called under lock_.
    template <class Ready>
    void wait_staging(CompressorState* state, Ready ready) {
        for (;;) {
            stage(state);
            std::unique_lock guard(lock_);
            if (ready()) {
                return;
            }
            changed_.wait(guard, [&] { return ready() || can_stage(); });
            if (ready()) {
                return;
            }
        }
    }

    // --- Segments ---
    uint64_t segment_start(uint32_t segment) const {
        return uint64_t{segment} * options_.segment_size;
    }
    // The first input byte that a parse of segment reads: its warm-up.
    uint64_t input_start(uint32_t segment) const {
        const uint64_t start = segment_start(segment);
        return start > WINDOW_SIZE ? start - WINDOW_SIZE : 0;
    }
    bool claimable(uint32_t segment) const;
    bool past_input(uint32_t segment) const;
    void release_below(uint32_t segment);
    Slot& slot_of(uint32_t segment) { return slots_[segment % slots_.size()]; }
    bool slot_holds(uint32_t segment);

    // --- Workers ---
    void work(Worker& worker);
    void stop_workers();
    void parse_segment(Worker& worker, Slot& slot);
    uint32_t copy_input(Worker& worker, const Slot& slot, uint64_t from, uint8_t* to,
                        uint32_t size);
    void publish(Slot& slot, uint32_t bytes);
    // Wakes every thread that waits for a change; taking the lock first orders the change
    // before a waiter's look at it.
    void notify() {
        { std::lock_guard guard(lock_); }
        changed_.notify_all();
    }

    ParallelOptions options_;
    uint32_t record_capacity_;
    std::unique_ptr<uint8_t[]> records_;
    std::vector<Slot> slots_;

    // The ring of read-ahead input: chunk c (input offsets c·CHUNK on) lives at (c mod chunks).
    static constexpr uint32_t CHUNK = WINDOW_SIZE;
    std::unique_ptr<uint8_t[]> ring_;
    uint32_t ring_chunks_;
    std::atomic<uint64_t> staged_end_{0};    // input bytes in the ring so far
    std::atomic<bool> staging_final_{false}; // no more will be staged
    bool input_ended_ = false;               // the input callback has reported the end
    uint64_t window_end_ = 0;                // input bytes handed to the caller's window
    CompressorState* state_ = nullptr;       // the stream whose window reads through the ring

    // The search limits of the stream's level, for the workers.
    LevelRow limits_{};

    std::mutex lock_;
    std::condition_variable changed_; // any change of the shared state below
    bool active_ = false;             // a stream is being parsed
    bool stopping_ = false;           // the stream is done: workers stop
    uint32_t next_claim_ = 0;
    uint32_t released_below_ = 0;
    const char* worker_check_ = nullptr; // a failed internal check in a worker

    Statistics stats_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

// The lazy loop of compress_lazy with the workers of state->parallel; runs the single-threaded
// loop when the input is short or not read in whole 32 KiB pieces.
uint32_t compress_parallel(CompressorState* state);
