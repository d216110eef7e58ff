// The match finder. Input is read straight into a 64 KiB window. Every position with three bytes
// ahead is inserted into a hash chain: hash_first holds the latest position of each three-byte
// hash, chain_prev links each position to the one inserted before it with the same hash, and
// chain_skip to the one before that. A search walks a chain from the newest position back, at
// most chain_limit steps and never farther than MAX_DIST, and rejects most candidates by two bytes
// at the current best length before comparing forward eight bytes at a time. The walk is bound
// by the latency of its loads, one candidate after the other; with chain_skip two of them are on
// the way at once.
//
// The lazy loop (levels 4 to 8) holds a match back for one position: when the next position
// starts a longer match, the held one is dropped for a literal. The greedy loop (levels 1 to 3)
// takes each match at once. When the position reaches SLIDE_AT the upper half of the window moves
// down and every position in the chains moves with it; positions that fall out become 0, which
// also means "none", so position 0 can never be a match source.

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "zip/deflate/LazyLoop.h"
#include "zip/deflate/ParallelParse.h"

namespace {

// Reads up to size bytes at buffer; the end of the input (0, -1 or any negative count) sets
// input_ended. A count above size, which a correct callback never returns, is taken as size.
void read_more(CompressorState* state, uint8_t* buffer, uint32_t size) {
    MatchFinder& finder = state->finder;
    // With a parallel parse the input may have been read ahead already.
    const int32_t n = state->parallel != nullptr ? parallel_read(state, buffer, size)
                                                 : state->read_input(state->context, buffer, size);
    if (n <= 0) {
        finder.input_ended = true;
    } else {
        finder.bytes_ahead += std::min(static_cast<uint32_t>(n), size);
    }
}

} // namespace

void slide_window(MatchFinder& finder) {
    std::memcpy(finder.window_buf, finder.window_buf + WINDOW_SIZE, WINDOW_SIZE);
    finder.match_pos -= WINDOW_SIZE;
    finder.cur_pos -= WINDOW_SIZE;
    finder.block_origin -= static_cast<int32_t>(WINDOW_SIZE);
    auto shift = [](auto* positions, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            positions[i] = positions[i] >= WINDOW_SIZE ? positions[i] - WINDOW_SIZE : 0;
        }
    };
    if (!finder.chains_unused) {
        shift(finder.hash_first, HASH_SIZE);
        shift(finder.chain_prev, WINDOW_SIZE);
        shift(finder.chain_skip, WINDOW_SIZE);
    }
}

namespace {

uint64_t load8(const uint8_t* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

uint16_t load2(const uint8_t* bytes) {
    uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Length of the common prefix of scan and match, whose first three bytes are known to be equal:
// offsets 3 to 258 are compared eight at a time, and the length is at most MAX_MATCH.
uint32_t common_length(const uint8_t* scan, const uint8_t* match) {
    static_assert((MAX_MATCH + 1 - MIN_MATCH) % 8 == 0, "offsets 3..258 are whole 8-byte steps");
    for (uint32_t offset = MIN_MATCH; offset <= MAX_MATCH; offset += 8) {
        const uint64_t difference = load8(scan + offset) ^ load8(match + offset);
        if (difference != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return offset + (std::countr_zero(difference) >> 3);
            } else {
                return offset + (std::countl_zero(difference) >> 3);
            }
        }
    }
    return MAX_MATCH;
}

// The block's input while it is still in the window.
uint8_t* block_input(MatchFinder& finder) {
    return finder.block_origin >= 0 ? finder.window_buf + finder.block_origin : nullptr;
}

uint32_t block_length(const MatchFinder& finder) {
    return static_cast<uint32_t>(static_cast<int64_t>(finder.cur_pos) - finder.block_origin);
}

} // namespace

void end_block(CompressorState* state) {
    MatchFinder& finder = state->finder;
    emit_block(state, block_input(finder), block_length(finder), false);
    finder.block_origin = static_cast<int32_t>(finder.cur_pos);
}

uint32_t end_stream(CompressorState* state) {
    MatchFinder& finder = state->finder;
    return emit_block(state, block_input(finder), block_length(finder), true);
}

void match_init(CompressorState* state, int32_t level, uint16_t* flags) {
    MatchFinder& finder = state->finder;
    deflate_check(state, level >= 1 && level <= 8, "bad pack level");
    state->level = level;
    finder.window_limit = WINDOW_BUF_SIZE;
    finder.slide_enabled = true;
    finder.chains_unused = false;
    std::fill(std::begin(finder.hash_first), std::end(finder.hash_first), 0);

    set_limits(finder, level_row(level));

    if (flags != nullptr) {
        if (level <= 2) {
            *flags |= 0x0004; // fast compression
        }
        if (level >= 8) {
            *flags |= 0x0002; // maximum compression
        }
    }

    finder.cur_pos = 0;
    finder.block_origin = 0;
    finder.input_ended = false;
    finder.bytes_ahead = 0;
    read_more(state, finder.window_buf, WINDOW_BUF_SIZE);
    if (finder.input_ended) {
        return;
    }
    if (finder.bytes_ahead < MIN_LOOKAHEAD) {
        refill_window(state);
    }
    finder.hash_value = 0;
    finder.hash_value = UPDATE_HASH(finder.hash_value, finder.window_buf[0]);
    finder.hash_value = UPDATE_HASH(finder.hash_value, finder.window_buf[1]);
}

void refill_window(CompressorState* state) {
    MatchFinder& finder = state->finder;
    // At least once per call: the window still slides after the input has ended.
    do {
        uint32_t free = finder.window_limit - finder.bytes_ahead - finder.cur_pos;
        if (finder.cur_pos >= SLIDE_AT && finder.slide_enabled) {
            slide_window(finder);
            free += WINDOW_SIZE;
        }
        if (finder.input_ended) {
            return;
        }
        deflate_check(state, free >= 2, "more < 2");
        read_more(state, finder.window_buf + finder.cur_pos + finder.bytes_ahead, free);
    } while (finder.bytes_ahead < MIN_LOOKAHEAD && !finder.input_ended);
}

uint32_t search_chain(MatchFinder& finder, const char*& check_text, uint32_t candidate) {
    uint32_t steps = finder.chain_limit;
    if (finder.prev_match_len >= finder.good_limit) {
        steps >>= 2;
    }
    uint32_t best = finder.prev_match_len;
    const uint32_t lowest = finder.cur_pos > MAX_DIST ? finder.cur_pos - MAX_DIST : 0;
    deflate_check(check_text, finder.cur_pos <= finder.window_limit - MIN_LOOKAHEAD,
                  "insufficient lookahead");

    const uint8_t* window = finder.window_buf;
    const uint8_t* scan = window + finder.cur_pos;
    const uint16_t scan_start = load2(scan);
    uint16_t scan_end = load2(scan + best - 1); // the bytes at offsets best − 1 and best
    // The chain in order, the candidate after next loaded a step ahead of its use.
    uint32_t next = finder.chain_prev[candidate & WINDOW_MASK];
    for (;;) {
        deflate_check(check_text, candidate < finder.cur_pos, "no future");
        const uint32_t after_next = finder.chain_skip[candidate & WINDOW_MASK];
        const uint8_t* match = window + candidate;
        if (load2(match + best - 1) == scan_end && load2(match) == scan_start) {
            const uint32_t len = common_length(scan, match);
            deflate_check(check_text, finder.cur_pos + len <= finder.window_limit - 1, "wild scan");
            if (len > best) {
                finder.match_pos = candidate;
                best = len;
                if (len >= finder.nice_limit) {
                    break;
                }
                scan_end = load2(scan + best - 1);
            }
        }
        if (next <= lowest || --steps == 0) {
            break;
        }
        candidate = next;
        next = after_next;
    }
    return best;
}

uint32_t compress_lazy(CompressorState* state) {
    if (state->level >= 1 && state->level <= 3) {
        return compress_greedy(state);
    }
    if (state->parallel != nullptr) {
        return compress_parallel(state);
    }
    SearchEveryPosition matches;
    return lazy_loop(state, matches);
}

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
