// The calling thread's side of the parallel parse: the ordinary lazy loop, whose matches come from
// the records of the parse it follows. That parse is exact from the point where it was taken
// over; the next segment's parse is followed by a cursor, and taken over at the first position
// where both stand in the same state. When the followed parse ends before that, the calling
// thread warms its own hash chains and searches until the two meet.

#include <algorithm>

#include "zip/deflate/LazyLoop.h"
#include "zip/deflate/ParallelParse.h"
#include "zip/deflate/ParseRecords.h"

namespace {

constexpr uint64_t LOOK_AGAIN_AFTER = 256;

} // namespace

class ParallelCommit {
public:
    ParallelCommit(ParallelParse& parse, MatchFinder& finder) : parse_(parse), finder_(finder) {
        followed_.segment = 0;
        attach(followed_);
        next_segment_ = 1;
        follow(true);
    }

    bool at_position(CompressorState* state, bool pending, uint32_t match_len,
                     uint32_t& candidate) {
        const uint64_t position = parse_.window_end_ - state->finder.bytes_ahead;
        // Most of the time the records are there and nothing else is due.
        if (position < quiet_until_ && following_ && followed_.reader.has_record()) {
            return false;
        }
        const bool searching = take_stock(state, position, pending, match_len, candidate);
        quiet_until_ = std::min(useless_from_, next_set_ ? cursor_.position : meet_from());
        return searching;
    }

    uint32_t find(CompressorState* state, uint32_t candidate) {
        MatchFinder& finder = state->finder;
        if (!following_) {
            return find_lazy_match(finder, state->check_text, candidate);
        }
        const ParseRecord record = followed_.reader.take();
        if (record.length >= MIN_MATCH) {
            finder.match_pos = finder.cur_pos - record.distance;
        }
        return record.length;
    }

private:
    // Meets the next parse where it can, waits for the records of the followed one, and starts
    // searching where it ends without meeting. True when the calling thread searches.
    bool take_stock(CompressorState* state, uint64_t position, bool pending, uint32_t match_len,
                    uint32_t& candidate) {
        const MatchFinder& finder = state->finder;
        const uint32_t distance = finder.cur_pos - finder.match_pos;
        if (position >= useless_from_) {
            drop_parses_before(position);
        }
        for (;;) {
            meet(state, position, pending, match_len, distance,
                 !following_ && parse_.options_.wait_while_searching);
            if (!following_) {
                return true;
            }
            if (wait_record(state, followed_)) {
                return false;
            }
            // The followed parse ends before this position: take over the next one here, or
            // search until it is met.
            if (!meet(state, position, pending, match_len, distance, true)) {
                follow(false);
                ++parse_.stats_.searches;
                parse_.release_below(next_segment_);
                // Every position the chains need had three bytes ahead: a parse records every
                // position with a whole look-ahead, so the calling thread starts searching at
                // least 5 bytes before the input's end.
                warm_chains(finder_, candidate);
            }
        }
    }

    // Takes the matches from followed_'s records, or searches itself. The hash chains are kept
    // up to date only while it searches: a slide leaves them alone meanwhile.
    void follow(bool records) {
        following_ = records;
        finder_.chains_unused = records;
    }

    // Where meet() has something to do while no next parse is set up.
    uint64_t meet_from() const {
        return std::max(parse_.segment_start(next_segment_), look_again_at_);
    }

    // A worker's parse as read from its slot.
    struct Source {
        uint32_t segment = 0;
        ParallelParse::Slot* slot = nullptr;
        RecordReader reader;
        bool finished = false;

        // A record can be read now; looks at what the worker has published since.
        bool ready() {
            if (reader.has_record()) {
                return true;
            }
            finished = slot->finished.load(std::memory_order_acquire);
            reader.set_limit(slot->published.load(std::memory_order_acquire));
            return reader.has_record();
        }
    };

    void attach(Source& source) {
        source.slot = &parse_.slot_of(source.segment);
        source.reader.start(source.slot->records);
        source.finished = false;
    }

    // Waits for source's worker to publish the next record; false when its parse has ended.
    bool wait_record(CompressorState* state, Source& source) {
        if (!source.ready() && !source.finished) {
            parse_.wait_staging(state, [&] { return source.ready() || source.finished; });
        }
        return source.reader.has_record();
    }

    // Sets up the parse of next_segment_ for meeting: false when no worker holds it yet (with
    // wait, when none ever will).
    bool set_up_next(CompressorState* state, bool wait) {
        ParallelParse& p = parse_;
        const auto held = [&] { return p.slot_holds(next_segment_); };
        const auto never = [&] { return p.past_input(next_segment_); };
        {
            std::lock_guard guard(p.lock_);
            if (!held() && (!wait || never())) {
                return false;
            }
        }
        if (wait) {
            p.wait_staging(state, [&] { return held() || never(); });
            std::lock_guard guard(p.lock_);
            if (!held()) {
                return false;
            }
        }
        next_.segment = next_segment_;
        attach(next_);
        cursor_.start(p.segment_start(next_segment_));
        next_set_ = true;
        return true;
    }

    // Brings the next segment's parse up to position and takes it over when it stands there in
    // the loop's state. With wait, waits for its worker to get there.
    bool meet(CompressorState* state, uint64_t position, bool pending, uint32_t match_len,
              uint32_t distance, bool wait) {
        for (;;) {
            if (!next_set_) {
                // Nothing to meet before the next segment starts; until a worker holds it, look
                // again only now and then.
                if (position < parse_.segment_start(next_segment_) ||
                    (!wait && position < look_again_at_)) {
                    return false;
                }
                if (!set_up_next(state, wait)) {
                    look_again_at_ = position + LOOK_AGAIN_AFTER;
                    return false;
                }
            }
            while (cursor_.position < position) {
                if (!(wait ? wait_record(state, next_) : next_.ready())) {
                    if (!next_.finished) {
                        return false; // not there yet: two parses that meet stay together
                    }
                    break;
                }
                cursor_.step(next_.reader.take());
            }
            if (cursor_.position < position) {
                // It ended before this position without meeting: try the one after it.
                next_set_ = false;
                ++next_segment_;
                parse_.release_below(following_ ? followed_.segment : next_segment_);
                continue;
            }
            if (cursor_.position != position || !cursor_.same_state(pending, match_len, distance)) {
                return false;
            }
            followed_ = next_;
            follow(true);
            next_set_ = false;
            ++next_segment_;
            ++parse_.stats_.meetings;
            parse_.release_below(followed_.segment);
            return true;
        }
    }

    // A segment's parse ends before position: it can no longer be met. While searching, the
    // calling thread may run ahead of the workers: let them skip such segments, and free their
    // slots and their input.
    void drop_parses_before(uint64_t position) {
        const ParallelParse& p = parse_;
        uint32_t useful = next_segment_;
        while (p.segment_start(useful + 1) + p.options_.overlap <= position) {
            ++useful;
        }
        useless_from_ = p.segment_start(useful + 1) + p.options_.overlap;
        if (useful != next_segment_) {
            next_set_ = false;
            next_segment_ = useful;
        }
        if (!following_) {
            parse_.release_below(next_segment_);
        }
    }

    ParallelParse& parse_;
    MatchFinder& finder_;
    bool following_ = true;
    Source followed_;       // the parse whose records the loop takes
    Source next_;           // the next segment's parse, to be met
    ParseCursor cursor_;    // where next_ stands
    bool next_set_ = false; // next_ and cursor_ are set up
    uint32_t next_segment_ = 0;
    uint64_t look_again_at_ = 0; // when to ask again whether a worker holds next_segment_
    uint64_t useless_from_ = 0;  // where the parse of next_segment_ ends
    uint64_t quiet_until_ = 0;   // before this, at_position has only to take the next record
};

uint32_t compress_parallel(CompressorState* state) {
    ParallelParse& parse = *state->parallel;
    if (!parse.begin(state)) {
        SearchEveryPosition matches;
        return lazy_loop(state, matches);
    }
    ParallelCommit matches(parse, state->finder);
    const uint32_t size = lazy_loop(state, matches);
    parse.end(state);
    return size;
}
