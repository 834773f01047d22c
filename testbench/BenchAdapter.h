// The test bench's adapter: $KELV_BENCH_ADAPTER, which scripts/bench-run.sh
// sets inside a network namespace that holds only that adapter. Benchmarks
// and tests open this one and never another; off a bench (the variable
// unset) they open none and say so.
#pragma once

#include <optional>
#include <string>

namespace kelvtest {

// The bench adapter's name; nothing off a bench.
std::optional<std::string> benchAdapterName();

// The library's index of the bench adapter; -1 off a bench or when the
// library does not offer it.
int benchAdapterIndex();

// The same for a benchmark: -1 after a note on stderr that names `program`
// and says why.
int benchAdapterIndex(const char *program);

// A benchmark's exit status when the bench is not there or not usable.
inline constexpr int BenchNotUsable = 2;

// Why a test does not run off a bench.
inline constexpr char OffBenchNote[] =
    "not on the test bench ($KELV_BENCH_ADAPTER is not set): run it through ctest or scripts/bench-run.sh";

} // namespace kelvtest
