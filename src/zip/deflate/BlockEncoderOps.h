#pragma once
// The block encoder's inner operations (BlockEncoder.cpp), for its own file and its tests; the
// few that run once per symbol are inline.

#include <cstdint>

#include "zip/deflate/BitWriterOps.h"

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
