#pragma once
// Where the loops end a block: at cur_pos, with the block's input still in the window while the
// window has not slid past its start (then it may be sent stored).

#include <cstdint>

#include "zip/deflate/Deflate.h"

// The block's input while it is still in the window, else null.
inline uint8_t* block_input(MatchFinder& finder) {
    return finder.block_origin >= 0 ? finder.window_buf + finder.block_origin : nullptr;
}

inline uint32_t block_length(const MatchFinder& finder) {
    return static_cast<uint32_t>(static_cast<int64_t>(finder.cur_pos) - finder.block_origin);
}

// Emits the block that ends at cur_pos (not the last) and starts the next one there.
inline void end_block(CompressorState* state) {
    MatchFinder& finder = state->finder;
    emit_block(state, block_input(finder), block_length(finder), false);
    finder.block_origin = static_cast<int32_t>(finder.cur_pos);
}

// Emits the last block and returns the size of the whole stream.
inline uint32_t end_stream(CompressorState* state) {
    MatchFinder& finder = state->finder;
    return emit_block(state, block_input(finder), block_length(finder), true);
}
