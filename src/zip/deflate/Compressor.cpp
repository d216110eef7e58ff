// The compressor's entry: the greedy loop for levels 1 to 3, and for the others the lazy loop,
// single-threaded or with the workers of a parallel parse.

#include "zip/deflate/Deflate.h"
#include "zip/deflate/LazyLoop.h"
#include "zip/deflate/ParallelParse.h"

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
