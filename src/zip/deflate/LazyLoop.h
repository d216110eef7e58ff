#pragma once
// The lazy loop of levels 4 to 8, shared by the single-threaded compressor and the committing
// thread of the parallel one: the two differ only in where the match at each position comes from.
//
// A Matches type has two members:
//   bool at_position(CompressorState*, bool pending, uint32_t match_len, uint32_t& candidate):
//       called at each position the loop stops at, with the loop's state there; true when the
//       position goes into the hash chains (the matches are searched here), false when they come
//       from elsewhere. It may set candidate, as the last insertion into the chains gave it.
//   uint32_t find(CompressorState*, uint32_t candidate): the length of the match at cur_pos, as
//       find_lazy_match gives it, with match_pos set when it is longer than prev_match_len.

#include "zip/deflate/BlockEncoderOps.h"
#include "zip/deflate/BlockEnds.h"
#include "zip/deflate/LazyStep.h"
#include "zip/deflate/MatchFinderOps.h"

// The calling thread searches every position itself: the single-threaded compressor.
struct SearchEveryPosition {
    bool at_position(CompressorState*, bool, uint32_t, uint32_t&) { return true; }
    uint32_t find(CompressorState* state, uint32_t candidate) {
        return find_lazy_match(state->finder, state->check_text, candidate);
    }
};

template <class Matches>
uint32_t lazy_loop(CompressorState* state, Matches& matches) {
    MatchFinder& finder = state->finder;
    uint32_t candidate = 0;
    uint32_t match_len = MIN_MATCH - 1;
    bool pending = false; // a literal at cur_pos − 1 not yet tallied

    while (finder.bytes_ahead != 0) {
        const bool inserting = matches.at_position(state, pending, match_len, candidate);
        if (inserting && finder.bytes_ahead >= MIN_MATCH) {
            candidate = hash_insert(state, finder.cur_pos);
        }
        finder.prev_match_len = match_len;
        const uint32_t prev_pos = finder.match_pos;
        match_len = matches.find(state, candidate);

        switch (lazy_step(finder.prev_match_len, match_len, pending)) {
        case LazyStep::TakePrevious: {
            // The match of the previous position is at least as long: take it, and insert the
            // positions it covers (those with three bytes ahead).
            const uint32_t insert_end = finder.cur_pos + finder.bytes_ahead - MIN_MATCH + 1;
            const bool emit =
                ct_tally(state, finder.cur_pos - 1 - prev_pos, finder.prev_match_len - MIN_MATCH);
            finder.bytes_ahead -= finder.prev_match_len - 1;
            const uint32_t covered_end = finder.cur_pos + finder.prev_match_len - 1;
            if (inserting && finder.cur_pos + 1 < std::min(covered_end, insert_end)) {
                candidate =
                    insert_range(finder, finder.cur_pos + 1, std::min(covered_end, insert_end));
            }
            finder.cur_pos = covered_end;
            pending = false;
            match_len = MIN_MATCH - 1;
            if (emit) {
                end_block(state);
            }
            break;
        }
        case LazyStep::SendHeldLiteral:
            // The previous position's byte goes out as a literal; this one waits.
            if (ct_tally(state, 0, finder.window_buf[finder.cur_pos - 1])) {
                end_block(state);
            }
            ++finder.cur_pos;
            --finder.bytes_ahead;
            break;
        case LazyStep::HoldBack:
            pending = true;
            ++finder.cur_pos;
            --finder.bytes_ahead;
            break;
        }

        if (finder.bytes_ahead < MIN_LOOKAHEAD) {
            refill_window(state);
        }
    }
    if (pending) {
        ct_tally(state, 0, finder.window_buf[finder.cur_pos - 1]);
    }
    return end_stream(state);
}
