#pragma once
// The block encoder's inner operations (BlockEncoder.cpp), for its own file, the loops that tally
// the symbols, and its tests; the few that run once per symbol are inline.

#include <cstdint>

#include "zip/deflate/BitWriterOps.h"

// Distance code of a distance − 1 (0..32767).
inline uint32_t d_code(const BlockEncoder& encoder, uint32_t dist) {
    return dist < 256 ? encoder.dist_code_of[dist]
                      : encoder.dist_code_of[256 + ((dist >> 7) & 0xFF)];
}

// From level 3 on, every 4096 symbols: whether a block of mostly literals already compresses to
// less than half its input, so that it ends early and the next block gets codes of its own.
bool block_ends_early(CompressorState* state);

// Adds one symbol to the current block: a literal byte `value` when distance is 0, otherwise a
// match of value + 3 bytes (0 ≤ value ≤ 255) at distance 1..32506. Returns true when the block
// should be emitted now. Inline: the loops call it once per symbol.
inline bool ct_tally(CompressorState* state, uint32_t distance, uint32_t value) {
    BlockEncoder& encoder = state->encoder;
    encoder.sym_buf[encoder.last_lit++] = static_cast<uint8_t>(value);
    if (distance == 0) {
        ++encoder.lit_tree[value & 0xFF].freq;
    } else {
        const uint32_t dist = distance - 1;
        const uint32_t code = d_code(encoder, dist);
        deflate_check(state, dist < MAX_DIST && value <= 255 && code < D_CODES,
                      "ct_tally: bad match");
        ++encoder.lit_tree[encoder.len_code_of[value & 0xFF] + LITERALS + 1].freq;
        ++encoder.dist_tree[code].freq;
        encoder.dist_buf[encoder.last_dist++] = static_cast<uint16_t>(dist);
        encoder.kind_byte |= encoder.kind_mask;
    }
    encoder.kind_mask = static_cast<uint8_t>(encoder.kind_mask << 1);
    if ((encoder.last_lit & 7) == 0) {
        encoder.kind_bits[encoder.kind_count++] = encoder.kind_byte;
        encoder.kind_byte = 0;
        encoder.kind_mask = 1;
    }
    if (state->level > 2 && (encoder.last_lit & 0xFFF) == 0 && block_ends_early(state)) {
        return true;
    }
    return encoder.last_lit == LIT_BUFSIZE - 1 || encoder.last_dist == DIST_BUFSIZE;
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
