// What the engine's fuzz targets share: the engine's tables are built once before the first input
// (libFuzzer and the replay main both call LLVMFuzzerInitialize), and a broken invariant ends the
// run with an abort, which libFuzzer and the sanitizers report as a crash with its input.
//
// Include it from the one source file of a fuzz target: it defines LLVMFuzzerInitialize.
#pragma once

#include "Tovik.Init.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TovikInitialize();
    return 0;
}

inline void Check(bool condition) {
    if (!condition)
        std::abort();
}
