#pragma once
// The compressor's internal checks, shared by its parts.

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
