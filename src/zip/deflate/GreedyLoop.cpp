// The greedy loop of levels 1 to 3: each match is taken at once. Only short matches have their
// inner positions inserted into the hash chains; behind a long one the hash starts afresh.

#include <algorithm>

#include "zip/deflate/BlockEncoderOps.h"
#include "zip/deflate/BlockEnds.h"
#include "zip/deflate/MatchFinderOps.h"

uint32_t compress_greedy(CompressorState* state) {
    MatchFinder& finder = state->finder;
    finder.prev_match_len = MIN_MATCH - 1;
    uint32_t candidate = 0;
    uint32_t match_len = 0;

    while (finder.bytes_ahead != 0) {
        if (finder.bytes_ahead >= MIN_MATCH) {
            candidate = hash_insert(state, finder.cur_pos);
        }
        if (candidate != 0 && finder.cur_pos - candidate <= MAX_DIST) {
            finder.nice_limit = std::min(finder.nice_limit, finder.bytes_ahead);
            match_len = std::min(search_chain(state, candidate), finder.bytes_ahead);
        }

        bool emit;
        if (match_len >= MIN_MATCH) {
            emit = ct_tally(state, finder.cur_pos - finder.match_pos, match_len - MIN_MATCH);
            finder.bytes_ahead -= match_len;
            if (match_len <= finder.lazy_limit && finder.bytes_ahead >= MIN_MATCH) {
                // Short matches have their inner positions inserted.
                for (uint32_t n = match_len - 1; n != 0; --n) {
                    ++finder.cur_pos;
                    hash_insert(state, finder.cur_pos);
                }
                ++finder.cur_pos;
            } else {
                // Long ones are skipped, and the hash starts afresh behind them.
                finder.cur_pos += match_len;
                finder.hash_value = finder.window_buf[finder.cur_pos];
                finder.hash_value =
                    UPDATE_HASH(finder.hash_value, finder.window_buf[finder.cur_pos + 1]);
            }
            match_len = 0;
        } else {
            emit = ct_tally(state, 0, finder.window_buf[finder.cur_pos]);
            --finder.bytes_ahead;
            ++finder.cur_pos;
        }
        if (emit) {
            end_block(state);
        }

        if (finder.bytes_ahead < MIN_LOOKAHEAD) {
            refill_window(state);
        }
    }
    return end_stream(state);
}
