#pragma once
// The match finder's state: the sliding window with its hash chains, and where the search stands.

#include <cstdint>

#include "zip/deflate/DeflateConstants.h"

// The prefix chains: for each length, the positions whose first `length` bytes hash alike. A
// search that holds a match one byte shorter follows them instead of the three-byte chain: only
// their members can beat it, and most members of the three-byte chain are not among them.
inline constexpr uint32_t PREFIX_CHAINS = 2;
inline constexpr uint32_t prefix_length[PREFIX_CHAINS] = {4, 8};
inline constexpr uint32_t LONGEST_PREFIX = prefix_length[PREFIX_CHAINS - 1];

// Hash bits of the prefix chains.
inline constexpr uint32_t PREFIX_HASH_BITS = 14;
inline constexpr uint32_t PREFIX_HASH_SIZE = 1u << PREFIX_HASH_BITS;

struct PrefixChain {
    // Per hash value h the four most recent positions (0 = none), at 4h to 4h + 3, read and
    // written as one 64-bit word whose lowest 16 bits hold the latest (recent_positions): an
    // insert finds the position four steps down in the same load, and a walk starts four
    // interleaved chains at once.
    uint16_t heads[4 * PREFIX_HASH_SIZE];
    // Per position p mod 32768 the one four steps before it with its hash: a walk follows the
    // chain as four chains, and waits for every fourth load.
    uint16_t skip[WINDOW_SIZE];
};

// Where the window's input comes from: the compressor's input callback, or a reader in front of
// it (the parallel parse's read-ahead). read answers as the input callback does.
struct WindowInput {
    int32_t (*read)(void* context, uint8_t* buffer, uint32_t size);
    void* context;
};

struct MatchFinder {
    uint8_t window_buf[WINDOW_BUF_SIZE]; // input, read into it directly
    // Positions are below WINDOW_BUF_SIZE, so 16 bits hold them; half-size tables keep more of the
    // chain walk, the compressor's hot loop, in the first-level cache.
    //
    // For an inserted position p, entry p mod 32768 holds the position inserted before it with
    // the same hash (0 = none). It needs no clearing: a search reaches only entries written before.
    uint16_t chain_prev[WINDOW_SIZE];
    uint16_t hash_first[HASH_SIZE]; // per hash value the most recently inserted position (0 = none)
    // Per inserted position its rank: one more than the rank of the position before it in its
    // hash chain (mod 65536), so that the difference of two positions' ranks is how many steps a
    // walk takes from one to the other.
    uint16_t chain_rank[WINDOW_SIZE];
    PrefixChain prefix[PREFIX_CHAINS];
    uint32_t prefix_end[PREFIX_CHAINS]; // per prefix chain: the positions below it are in it
    // Whether searches follow the longest prefix chain (else they stay in the shorter one). It
    // saves steps on text whose strings share short prefixes but not long ones, and costs an
    // insert at every position; at each slide the walks' own count decides whether it pays.
    bool longest_used;
    bool longest_stale;   // it missed a slide while out of use: it is emptied before its next use
    uint32_t walk_rounds; // rounds of four members the prefix walks took since the last slide

    uint32_t window_limit;   // WINDOW_BUF_SIZE
    int32_t block_origin;    // where the current block's input starts; negative once slid past it
    bool slide_enabled;      // true
    uint32_t hash_value;     // hash of the three bytes at the next insertion position
    uint32_t prev_match_len; // length chosen at the previous position; a search must beat it
    uint32_t cur_pos;        // current position in window_buf
    uint32_t match_pos;      // start of the best match of the last search
    bool input_ended;        // the input callback has reported the end
    uint32_t bytes_ahead;    // valid bytes from cur_pos on
    uint32_t chain_limit;    // the level's limits; nice_limit is lowered near the end of input
    uint32_t lazy_limit;
    uint32_t good_limit;
    uint32_t nice_limit;
    bool chains_unused; // the hash chains are not kept up to date: a slide leaves them alone
    WindowInput input;  // match_init sets the input callback
};
