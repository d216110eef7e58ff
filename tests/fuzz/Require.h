#pragma once
// The fuzz targets' check of what must hold: a broken expectation aborts, which the fuzzer and
// the corpus replay both report as a fault.

#include <cstdlib>

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}
