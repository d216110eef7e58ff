#pragma once
// The compressor's inner operations, shared by its three source files (and its tests). The few
// that run once per symbol or per code are inline here.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "zip/deflate/Deflate.h"

// Internal checks hold in correct operation. A failed one records its text and the run goes on
// unchanged; the ZIP writer then fails the entry.
inline void deflate_check(const char*& check_text, bool holds, const char* text) {
    if (!holds) [[unlikely]] {
        check_text = text;
    }
}

inline void deflate_check(CompressorState* state, bool holds, const char* text) {
    deflate_check(state->check_text, holds, text);
}

// --- Bit writer ---------------------------------------------------------------------------------

// Hands the pending bytes of the output buffer to the output callback.
void flush_output(CompressorState* state);

// Appends the low n bits of value (1 ≤ n ≤ 15; value has no bits above them) to the stream.
inline void put_bits(CompressorState* state, uint32_t value, uint32_t n) {
    BitWriter& bits = state->bits;
    deflate_check(state, n >= 1 && n <= 15, "invalid length");
    bits.bits_total += n;
    bits.acc |= value << bits.acc_bits;
    bits.acc_bits += n;
    if (bits.acc_bits > 16) {
        if (bits.sink_count >= bits.sink_cap - 1) {
            flush_output(state);
        }
        bits.sink_buf[bits.sink_count++] = static_cast<uint8_t>(bits.acc);
        bits.sink_buf[bits.sink_count++] = static_cast<uint8_t>(bits.acc >> 8);
        bits.acc_bits -= 16;
        bits.acc = value >> (n - bits.acc_bits);
    }
}

// The low n bits of code in reverse order.
uint32_t reverse_bits(uint32_t code, uint32_t n);

// Pads the stream with zero bits to a whole byte and hands the buffer over when flush_allowed.
void align_to_byte(CompressorState* state);

// Aligns, writes the stored-block length and its ones' complement when with_header, then hands
// the length bytes at input to the output callback directly.
void put_stored_block(CompressorState* state, uint8_t* input, uint32_t length, bool with_header);

// --- Block encoder ------------------------------------------------------------------------------

// Distance code of a distance − 1 (0..32767).
inline uint32_t d_code(const BlockEncoder& encoder, uint32_t dist) {
    return dist < 256 ? encoder.dist_code_of[dist]
                      : encoder.dist_code_of[256 + ((dist >> 7) & 0xFF)];
}

// Sends code c of a tree.
inline void send_code(CompressorState* state, uint32_t c, const TreeNode* tree) {
    put_bits(state, tree[c].code, tree[c].len);
}

void reset_block(CompressorState* state);
void make_tree(CompressorState* state, TreeInfo* info);
void sift_down(CompressorState* state, const TreeNode* tree, int32_t k);
void limit_lengths(CompressorState* state, TreeInfo* info);
void gen_codes(CompressorState* state, TreeNode* tree, int32_t max_code);
void count_length_runs(CompressorState* state, TreeNode* tree, int32_t max_code);
void send_length_runs(CompressorState* state, const TreeNode* tree, int32_t max_code);
int32_t make_length_tree(CompressorState* state);
void send_tree_header(CompressorState* state, int32_t lcodes, int32_t dcodes, int32_t blcodes);
void send_block_symbols(CompressorState* state, const TreeNode* ltree, const TreeNode* dtree);

// --- Match finder -------------------------------------------------------------------------------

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
// entry two steps down, and the rank, are right whenever a search can use them: they are read
// only when the position in between is within reach (not 0), and the candidate's own entries are
// overwritten only once the candidate is more than a window back.
inline uint32_t hash_insert(MatchFinder& finder, uint32_t pos) {
    finder.hash_value = UPDATE_HASH(finder.hash_value, finder.window_buf[pos + 2]);
    const uint32_t candidate = finder.hash_first[finder.hash_value];
    finder.chain_prev[pos & WINDOW_MASK] = static_cast<uint16_t>(candidate);
    finder.chain_skip[pos & WINDOW_MASK] = finder.chain_prev[candidate & WINDOW_MASK];
    finder.chain_rank[pos & WINDOW_MASK] =
        static_cast<uint16_t>(finder.chain_rank[candidate & WINDOW_MASK] + 1);
    finder.hash_first[finder.hash_value] = static_cast<uint16_t>(pos);
    return candidate;
}

inline uint32_t hash_insert(CompressorState* state, uint32_t pos) {
    return hash_insert(state->finder, pos);
}

// Empties the prefix chains; the first search inserts the positions from `from` on.
inline void clear_prefix_chains(MatchFinder& finder, uint32_t from) {
    for (PrefixChain& chain : finder.prefix) {
        std::fill(std::begin(chain.first), std::end(chain.first), 0);
    }
    finder.prefix_end = from;
}

// Makes the hash chains what the single-threaded loop has at cur_pos: every position up to 32 KiB
// back (all that a search can reach) inserted in order, and candidate as the last insertion gave
// it.
inline void warm_chains(MatchFinder& finder, uint32_t& candidate) {
    std::fill(std::begin(finder.hash_first), std::end(finder.hash_first), 0);
    const uint32_t from = finder.cur_pos > WINDOW_SIZE ? finder.cur_pos - WINDOW_SIZE : 0;
    finder.hash_value =
        UPDATE_HASH(UPDATE_HASH(0, finder.window_buf[from]), finder.window_buf[from + 1]);
    for (uint32_t pos = from; pos < finder.cur_pos; ++pos) {
        candidate = hash_insert(finder, pos);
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

// The same search, with the same result, faster: once the best match is as long as a prefix
// chain's strings, it follows that chain. Needs LONGEST_PREFIX bytes ahead, candidate as the last
// insertion gave it, and every position before cur_pos inserted into the hash chains (the lazy
// loop's way); it brings the prefix chains up to cur_pos itself.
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

// What the lazy loop does at a position once the match there is known: take the previous
// position's match when this one is no longer, else send the byte held back as a literal (and
// hold this one), or only hold this one back.
enum class LazyStep { TakePrevious, SendHeldLiteral, HoldBack };

inline LazyStep lazy_step(uint32_t prev_match_len, uint32_t match_len, bool pending) {
    if (prev_match_len >= MIN_MATCH && match_len <= prev_match_len) {
        return LazyStep::TakePrevious;
    }
    return pending ? LazyStep::SendHeldLiteral : LazyStep::HoldBack;
}

// Moves the upper half of the window down, and every position in the chains with it.
void slide_window(MatchFinder& finder);

// Slides the window when needed and reads more input while fewer than MIN_LOOKAHEAD bytes are
// ahead and the input has not ended.
void refill_window(CompressorState* state);
