// The test bench's adapter for the benchmarks: $KELV_BENCH_ADAPTER, set by
// scripts/bench-run.sh. Benchmarks open this one and never another.
#pragma once

#include "kelvLib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The library's index of the bench adapter; -1 (with a note on stderr naming
// the program) when there is none.
inline int benchAdapterIndex(const char *program) {
    const char *adapter = std::getenv("KELV_BENCH_ADAPTER");
    for (int i = 0; adapter && i < getAdapterNum(); ++i)
        if (std::strcmp(getAdapterName(i), adapter) == 0)
            return i;
    std::fprintf(stderr, "%s: no bench adapter; run it through scripts/bench.sh\n", program);
    return -1;
}
