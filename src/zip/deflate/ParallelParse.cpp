// The parallel parse's threads, segments and read-ahead ring. Input offsets are 64-bit counts
// from the start of the stream; the ring holds them in 32 KiB chunks, the size of every read
// that the single-threaded loop makes once its window is full.

#include "zip/deflate/ParallelParse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "zip/deflate/MatchFinderOps.h"
#include "zip/deflate/ParseRecords.h"

std::unique_ptr<ParallelParse> ParallelParse::create(const ParallelOptions& options) {
    const char* plain = std::getenv("SENDER_DEFLATE_PLAIN");
    if (plain != nullptr && *plain != '\0' && std::string_view(plain) != "0") {
        return nullptr;
    }
    ParallelOptions chosen = options;
    if (chosen.workers == 0) {
        const unsigned processors = std::thread::hardware_concurrency();
        if (processors < 2) {
            return nullptr;
        }
        chosen.workers = std::min(processors, MOST_WORKERS);
    }
    try {
        return std::make_unique<ParallelParse>(chosen);
    } catch (const std::exception&) {
        return nullptr; // no threads or no memory: the single-threaded loop does the work
    }
}

ParallelParse::ParallelParse(const ParallelOptions& options)
    : options_(options), slots_(options.workers + 2) {
    options_.segment_size = std::max(options_.segment_size, 2 * MIN_LOOKAHEAD);
    // While the calling thread follows one parse, the next one it may meet is then at most two
    // segments on, and a worker can always take it.
    options_.overlap = std::min(options_.overlap, options_.segment_size / 2);
    // One record byte per position is enough for all but contrived input; a parse that runs out
    // of room ends early, and the calling thread searches where it would have gone on.
    record_capacity_ = options_.record_capacity != 0
                           ? std::max(options_.record_capacity, LARGEST_RECORD)
                           : options_.segment_size + options_.overlap + 2 * LARGEST_RECORD;
    records_ = std::make_unique_for_overwrite<uint8_t[]>(slots_.size() * record_capacity_);
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].records = records_.get() + i * record_capacity_;
    }
    // The input that can be in use at once: every slot's segment with its overlap, the 32 KiB
    // before the oldest, the windows read ahead of the newest, and the segment before them where
    // the calling thread may search itself (it lets go of parses that end behind it).
    const uint64_t span = uint64_t{slots_.size() + 2} * options_.segment_size +
                          2 * uint64_t{options_.overlap} + 8 * uint64_t{CHUNK};
    ring_chunks_ = static_cast<uint32_t>(
        (std::max<uint64_t>(span, options_.min_input + CHUNK) + CHUNK - 1) / CHUNK);
    ring_ = std::make_unique_for_overwrite<uint8_t[]>(size_t{ring_chunks_} * CHUNK);

    for (uint32_t i = 0; i < options_.workers; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->finder = std::make_unique_for_overwrite<MatchFinder>();
        workers_.push_back(std::move(worker));
    }
    try {
        for (auto& worker : workers_) {
            worker->thread = std::thread([this, &w = *worker] { work(w); });
        }
    } catch (...) {
        stop_workers(); // the threads already started
        throw;
    }
}

ParallelParse::~ParallelParse() {
    stop_workers();
}

size_t ParallelParse::memory_size() const {
    return sizeof *this + slots_.size() * (sizeof(Slot) + record_capacity_) +
           size_t{ring_chunks_} * CHUNK + workers_.size() * (sizeof(Worker) + sizeof(MatchFinder));
}

// --- Input -------------------------------------------------------------------------------------

// The oldest input byte still needed: by the calling thread's window, a worker, or the next
// segment to be claimed. It never goes down, so a stale value is safe to stage with. Under lock_.
uint64_t ParallelParse::ring_low() {
    uint64_t low = std::min(window_end_, input_start(next_claim_));
    for (const auto& worker : workers_) {
        low = std::min(low, worker->needs.load(std::memory_order_acquire));
    }
    return low;
}

// How far the ring has room to read ahead. Under lock_.
uint64_t ParallelParse::room_end() {
    return ring_low() + uint64_t{ring_chunks_} * CHUNK;
}

// Under lock_.
bool ParallelParse::can_stage() {
    const uint64_t next_end = staged_end_.load(std::memory_order_relaxed) + CHUNK;
    return !staging_final_.load(std::memory_order_relaxed) && next_end <= room_end();
}

// Reads ahead through the input callback, in whole chunks, as far as the ring has room. Staging
// ends for good at the input's end, and after a shorter answer: from there on the window's own
// reads go to the callback as they come.
void ParallelParse::stage(CompressorState* state) {
    uint64_t room;
    {
        std::lock_guard guard(lock_);
        if (staging_final_.load(std::memory_order_relaxed)) {
            return;
        }
        room = room_end();
    }
    bool staged = false;
    bool final = false;
    uint64_t end = staged_end_.load(std::memory_order_relaxed);
    while (!final && end + CHUNK <= room) {
        uint8_t* chunk = ring_chunk(end);
        const int32_t n = state->read_input(state->context, chunk, CHUNK);
        if (n <= 0) {
            input_ended_ = true;
            final = true;
        } else {
            end += std::min(static_cast<uint32_t>(n), CHUNK);
            staged_end_.store(end, std::memory_order_release);
            final = static_cast<uint32_t>(n) < CHUNK;
        }
        staged = true;
    }
    if (final) {
        staging_final_.store(true, std::memory_order_release);
    }
    if (staged) {
        notify();
    }
}

int32_t ParallelParse::read(CompressorState* state, uint8_t* buffer, uint32_t size) {
    if (window_end_ == staged_end_.load(std::memory_order_relaxed) &&
        !staging_final_.load(std::memory_order_relaxed)) {
        wait_staging(state, [&] {
            return staging_final_.load(std::memory_order_relaxed) ||
                   staged_end_.load(std::memory_order_relaxed) > window_end_;
        });
    }
    if (window_end_ >= staged_end_.load(std::memory_order_relaxed)) {
        if (input_ended_) {
            return 0;
        }
        // Not read ahead: the reads after a shorter answer ended the staging.
        const int32_t n = state->read_input(state->context, buffer, size);
        if (n > 0) {
            window_end_ += std::min(static_cast<uint32_t>(n), size);
        }
        return n;
    }
    // An answer read ahead: a whole chunk, or the shorter one that ended the staging. The window
    // asks for a whole chunk each time, as the staging did.
    deflate_check(state, size == CHUNK && window_end_ % CHUNK == 0, "read ahead out of step");
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(
        {size, CHUNK, staged_end_.load(std::memory_order_relaxed) - window_end_}));
    std::memcpy(buffer, ring_chunk(window_end_), n);
    window_end_ += n;
    stage(state);
    return static_cast<int32_t>(n);
}

int32_t ParallelParse::read_for_window(void* context, uint8_t* buffer, uint32_t size) {
    auto* parse = static_cast<ParallelParse*>(context);
    return parse->read(parse->state_, buffer, size);
}

bool ParallelParse::begin(CompressorState* state) {
    MatchFinder& finder = state->finder;
    // Only a window filled whole by the first reads: then every later read asks for one chunk.
    if (finder.input_ended || finder.cur_pos != 0 || finder.bytes_ahead != WINDOW_BUF_SIZE) {
        return false;
    }
    // From here on the window reads through the ring, whatever loop fills it.
    state_ = state;
    finder.input = {read_for_window, this};
    std::memcpy(ring_.get(), finder.window_buf, WINDOW_BUF_SIZE);
    window_end_ = WINDOW_BUF_SIZE;
    staged_end_.store(WINDOW_BUF_SIZE, std::memory_order_release);
    stage(state);
    if (staged_end_.load(std::memory_order_relaxed) < options_.min_input) {
        return false; // short input: the staged answers serve the single-threaded loop
    }
    // The limits that match_init chose for the stream's level, whatever it is.
    limits_ = level_row(state->level);
    {
        std::lock_guard guard(lock_);
        active_ = true;
    }
    changed_.notify_all();
    stats_.engaged = true;
    return true;
}

void ParallelParse::end(CompressorState* state) {
    stop_workers();
    if (worker_check_ != nullptr) {
        state->check_text = worker_check_;
    }
}

// --- Segments ----------------------------------------------------------------------------------

// Under lock_.
bool ParallelParse::claimable(uint32_t segment) const {
    if (!active_ || stopping_ || segment >= released_below_ + slots_.size() ||
        slots_[segment % slots_.size()].claimed) {
        return false;
    }
    return !past_input(segment);
}

// Nothing to parse in the segment: it starts too near the end of the input. Under lock_.
bool ParallelParse::past_input(uint32_t segment) const {
    return staging_final_.load(std::memory_order_acquire) &&
           segment_start(segment) + MIN_LOOKAHEAD >= staged_end_.load(std::memory_order_acquire);
}

// Under lock_.
bool ParallelParse::slot_holds(uint32_t segment) {
    const Slot& slot = slot_of(segment);
    return slot.claimed && slot.segment == segment;
}

// The calling thread needs no parse below segment: their workers stop, their slots come free,
// and segments below it that no worker took are skipped.
void ParallelParse::release_below(uint32_t segment) {
    {
        std::lock_guard guard(lock_);
        for (uint32_t s = released_below_; s < segment; ++s) {
            if (slot_holds(s)) {
                Slot& slot = slot_of(s);
                slot.abandon.store(true, std::memory_order_relaxed);
                if (slot.finished.load(std::memory_order_relaxed)) {
                    slot.claimed = false;
                }
            }
        }
        released_below_ = std::max(released_below_, segment);
        next_claim_ = std::max(next_claim_, released_below_);
    }
    changed_.notify_all();
}

// Abandons every parse and ends the workers' threads; they are joined when it returns.
void ParallelParse::stop_workers() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        for (Slot& slot : slots_) {
            slot.abandon.store(true, std::memory_order_relaxed);
        }
    }
    changed_.notify_all();
    for (auto& worker : workers_) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
    }
}

void ParallelParse::work(Worker& worker) {
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [&] { return stopping_ || claimable(next_claim_); });
            if (stopping_) {
                return;
            }
            const uint32_t segment = next_claim_++;
            slot = &slot_of(segment);
            slot->segment = segment;
            slot->claimed = true;
            slot->published.store(0, std::memory_order_relaxed);
            slot->finished.store(false, std::memory_order_relaxed);
            slot->abandon.store(false, std::memory_order_relaxed);
            worker.needs.store(input_start(segment), std::memory_order_release);
            ++stats_.segments;
        }
        parse_segment(worker, *slot);
        {
            std::lock_guard guard(lock_);
            slot->finished.store(true, std::memory_order_release);
            if (slot->segment < released_below_) {
                slot->claimed = false;
            }
            worker.needs.store(UINT64_MAX, std::memory_order_release);
        }
        changed_.notify_all();
    }
}
