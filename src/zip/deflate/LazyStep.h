#pragma once
// The lazy loop's decision at each position, shared by every loop that follows its parse.

#include <cstdint>

#include "zip/deflate/DeflateConstants.h"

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
