// A worker's speculative parse of one segment: the lazy loop without blocks, from a guessed state
// at the segment's start, writing one record per position it stops at. Its window and hash chains
// are its own; the chains are warmed on the 32 KiB before the segment, which holds every position
// that a search from the segment on can reach. Window positions differ from the calling thread's,
// but records hold lengths and distances only, and a slide changes neither: it drops only
// positions that no search can reach any more.

#include <algorithm>
#include <cstring>

#include "zip/deflate/LazyStep.h"
#include "zip/deflate/MatchFinderOps.h"
#include "zip/deflate/ParallelParse.h"
#include "zip/deflate/ParseRecords.h"

namespace {

// Records between two publications: often enough that the calling thread can follow closely.
constexpr uint32_t PUBLISH_EVERY = 1024;

} // namespace

// Copies size input bytes from offset from, waiting until they are read ahead; fewer only at the
// end of what will ever be read ahead, or when the parse is abandoned.
uint32_t ParallelParse::copy_input(Worker& worker, const Slot& slot, uint64_t from, uint8_t* to,
                                   uint32_t size) {
    uint64_t end;
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] {
            return staged_end_.load(std::memory_order_acquire) >= from + size ||
                   staging_final_.load(std::memory_order_acquire) ||
                   slot.abandon.load(std::memory_order_relaxed);
        });
        end = staged_end_.load(std::memory_order_acquire);
    }
    const uint32_t n =
        from >= end ? 0 : static_cast<uint32_t>(std::min<uint64_t>(size, end - from));
    for (uint32_t done = 0; done < n;) {
        const uint64_t at = from + done;
        const uint32_t offset = static_cast<uint32_t>(at % CHUNK);
        const uint32_t piece = std::min(n - done, CHUNK - offset);
        std::memcpy(to + done, ring_chunk(at) + offset, piece);
        done += piece;
    }
    worker.needs.store(from + n, std::memory_order_release);
    notify(); // the ring may have room to read ahead again
    return n;
}

void ParallelParse::publish(Slot& slot, uint32_t bytes) {
    slot.published.store(bytes, std::memory_order_release);
    notify();
}

void ParallelParse::parse_segment(Worker& worker, Slot& slot) {
    MatchFinder& finder = *worker.finder;
    const char* check_text = nullptr;
    RecordWriter records;
    records.start(slot.records, record_capacity_);

    const uint64_t start = segment_start(slot.segment);
    const uint64_t stop_at = segment_start(slot.segment + 1) + options_.overlap;
    uint64_t window_base = input_start(slot.segment); // offset of window_buf[0]
    const uint32_t warm = static_cast<uint32_t>(start - window_base);

    finder.window_limit = WINDOW_BUF_SIZE;
    finder.slide_enabled = true;
    finder.chains_unused = false;
    set_limits(finder, limits_);
    finder.block_origin = 0;
    finder.match_pos = 0;
    finder.cur_pos = 0;
    finder.bytes_ahead = copy_input(worker, slot, window_base, finder.window_buf, WINDOW_BUF_SIZE);
    finder.input_ended = finder.bytes_ahead < WINDOW_BUF_SIZE;
    if (finder.bytes_ahead < warm + MIN_LOOKAHEAD) {
        publish(slot, 0);
        return;
    }

    // Warm the chains on the positions before the segment, as the single-threaded loop has
    // inserted them: warm is at most 32 KiB, so all of them.
    finder.cur_pos = warm;
    finder.bytes_ahead -= warm;
    uint32_t candidate = 0;
    warm_chains(finder, candidate);

    // The guess: the state that follows a match ending at the segment's start.
    uint32_t match_len = MIN_MATCH - 1;
    bool pending = false;
    uint32_t since_publish = 0;
    // A position with fewer bytes ahead is near the end of the input, where the loop behaves
    // differently; the calling thread searches there itself.
    while (finder.bytes_ahead >= MIN_LOOKAHEAD && window_base + finder.cur_pos < stop_at &&
           records.has_room()) {
        candidate = hash_insert(finder, finder.cur_pos);
        finder.prev_match_len = match_len;
        match_len = find_lazy_match(finder, check_text, candidate);
        // A match no longer than the previous one acts as none: the loop takes the previous.
        if (match_len > finder.prev_match_len) {
            records.match(match_len, finder.cur_pos - finder.match_pos);
        } else {
            records.no_match();
        }

        switch (lazy_step(finder.prev_match_len, match_len, pending)) {
        case LazyStep::TakePrevious:
            insert_range(finder, finder.cur_pos + 1, finder.cur_pos + finder.prev_match_len - 1);
            finder.cur_pos += finder.prev_match_len - 1;
            finder.bytes_ahead -= finder.prev_match_len - 1;
            pending = false;
            match_len = MIN_MATCH - 1;
            break;
        case LazyStep::SendHeldLiteral:
            ++finder.cur_pos;
            --finder.bytes_ahead;
            break;
        case LazyStep::HoldBack:
            pending = true;
            ++finder.cur_pos;
            --finder.bytes_ahead;
            break;
        }

        if (finder.bytes_ahead < MIN_LOOKAHEAD && !finder.input_ended) {
            if (finder.cur_pos >= SLIDE_AT) {
                slide_window(finder);
                window_base += WINDOW_SIZE;
            }
            const uint32_t data_end = finder.cur_pos + finder.bytes_ahead;
            const uint32_t free = WINDOW_BUF_SIZE - data_end;
            const uint32_t n = copy_input(worker, slot, window_base + data_end,
                                          finder.window_buf + data_end, free);
            finder.bytes_ahead += n;
            finder.input_ended = n < free;
        }
        if (++since_publish == PUBLISH_EVERY) {
            since_publish = 0;
            publish(slot, records.complete());
            if (slot.abandon.load(std::memory_order_relaxed)) {
                break;
            }
        }
    }
    if (check_text != nullptr) {
        std::lock_guard guard(lock_);
        worker_check_ = check_text;
    }
    publish(slot, records.complete());
}
