#pragma once
// The match finder's operations (MatchFinder.cpp), for the loops that drive it: the single-threaded
// lazy and greedy loops, and the parallel parse's workers and committing thread. Those that run
// once per position are inline.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "zip/deflate/DeflateCheck.h"

// The search limits of a level. Levels without a row run on row 0 (no searches); they fail the
// level check.
inline const LevelRow& level_row(int32_t level) {
    return level_table[level >= 0 && level <= 9 ? level : 0];
}

inline void set_limits(MatchFinder& finder, const LevelRow& row) {
    finder.good_limit = row.good_len;
    finder.lazy_limit = row.lazy_len;
    finder.nice_limit = row.nice_len;
    finder.chain_limit = row.chain_len;
}

inline uint32_t UPDATE_HASH(uint32_t h, uint8_t byte) {
    return ((h << HASH_SHIFT) ^ byte) & HASH_MASK;
}

// Inserts the string at pos into its hash chain; returns the previous head of that chain. The
// rank is right whenever a search can use it: it is read only for positions within reach, and
// the candidate's own entries are overwritten only once the candidate is more than a window back.
inline uint32_t hash_insert(MatchFinder& finder, uint32_t pos) {
    finder.hash_value = UPDATE_HASH(finder.hash_value, finder.window_buf[pos + 2]);
    const uint32_t candidate = finder.hash_first[finder.hash_value];
    finder.chain_prev[pos & WINDOW_MASK] = static_cast<uint16_t>(candidate);
    finder.chain_rank[pos & WINDOW_MASK] =
        static_cast<uint16_t>(finder.chain_rank[candidate & WINDOW_MASK] + 1);
    finder.hash_first[finder.hash_value] = static_cast<uint16_t>(pos);
    return candidate;
}

inline uint32_t hash_insert(CompressorState* state, uint32_t pos) {
    return hash_insert(state->finder, pos);
}

// Inserts the positions from `from` up to `to` (exclusive, from < to) in order, as hash_insert
// does one by one, and returns what the last insertion gave. The hash stays in a register.
inline uint32_t insert_range(MatchFinder& finder, uint32_t from, uint32_t to) {
    uint32_t hash = finder.hash_value;
    uint32_t candidate;
    for (uint32_t pos = from; pos < to; ++pos) {
        hash = UPDATE_HASH(hash, finder.window_buf[pos + 2]);
        candidate = finder.hash_first[hash];
        finder.chain_prev[pos & WINDOW_MASK] = static_cast<uint16_t>(candidate);
        finder.chain_rank[pos & WINDOW_MASK] =
            static_cast<uint16_t>(finder.chain_rank[candidate & WINDOW_MASK] + 1);
        finder.hash_first[hash] = static_cast<uint16_t>(pos);
    }
    finder.hash_value = hash;
    return candidate;
}

// Empties the prefix chains; the first search inserts the positions from `from` on.
inline void clear_prefix_chains(MatchFinder& finder, uint32_t from) {
    for (PrefixChain& chain : finder.prefix) {
        std::fill(std::begin(chain.heads), std::end(chain.heads), 0);
    }
    std::fill(std::begin(finder.prefix_end), std::end(finder.prefix_end), from);
    finder.longest_used = true;
    finder.longest_stale = false;
    finder.walk_rounds = 0;
}

// Makes the hash chains what the single-threaded loop has at cur_pos: every position up to 32 KiB
// back (all that a search can reach) inserted in order, and candidate as the last insertion gave
// it.
inline void warm_chains(MatchFinder& finder, uint32_t& candidate) {
    std::fill(std::begin(finder.hash_first), std::end(finder.hash_first), 0);
    const uint32_t from = finder.cur_pos > WINDOW_SIZE ? finder.cur_pos - WINDOW_SIZE : 0;
    finder.hash_value =
        UPDATE_HASH(UPDATE_HASH(0, finder.window_buf[from]), finder.window_buf[from + 1]);
    if (from < finder.cur_pos) {
        candidate = insert_range(finder, from, finder.cur_pos);
    }
    clear_prefix_chains(finder, from);
}

// Follows the hash chain from candidate and returns the length of the best match longer than
// prev_match_len (or prev_match_len); sets match_pos to its start. The length may exceed
// bytes_ahead: callers cut it down. Failed checks go to check_text.
uint32_t search_chain(MatchFinder& finder, const char*& check_text, uint32_t candidate);

inline uint32_t search_chain(CompressorState* state, uint32_t candidate) {
    return search_chain(state->finder, state->check_text, candidate);
}

// The same search, with the same result, faster: once the best match is 3 bytes or longer, it
// follows the chain of the longest prefix that a longer match must begin with. Needs
// LONGEST_PREFIX bytes ahead, candidate as the last insertion gave it, and every position before
// cur_pos inserted into the hash chains (the lazy loop's way); it brings the prefix chains up to
// cur_pos itself.
uint32_t search_prefix_chains(MatchFinder& finder, const char*& check_text, uint32_t candidate);

// The match that the lazy loop takes at cur_pos, whose chain head is candidate: none (a length of
// MIN_MATCH − 1) unless the chain is near enough and the previous match is shorter than
// lazy_limit; never longer than the bytes ahead, and a three-byte match only up to TOO_FAR back.
inline uint32_t find_lazy_match(MatchFinder& finder, const char*& check_text, uint32_t candidate) {
    if (candidate == 0 || finder.prev_match_len >= finder.lazy_limit ||
        finder.cur_pos - candidate > MAX_DIST) {
        return MIN_MATCH - 1;
    }
    finder.nice_limit = std::min(finder.nice_limit, finder.bytes_ahead);
    const uint32_t found = finder.bytes_ahead >= LONGEST_PREFIX
                               ? search_prefix_chains(finder, check_text, candidate)
                               : search_chain(finder, check_text, candidate);
    const uint32_t len = std::min(found, finder.bytes_ahead);
    return len == MIN_MATCH && finder.cur_pos - finder.match_pos > TOO_FAR ? MIN_MATCH - 1 : len;
}

// Moves the upper half of the window down, and every position in the chains with it.
void slide_window(MatchFinder& finder);

// Slides the window when needed and reads more input while fewer than MIN_LOOKAHEAD bytes are
// ahead and the input has not ended.
void refill_window(CompressorState* state);
