/*
 * Runs adapter lookup, simulator query and target choice in that order, returning nothing at the
 * first that fails.
 */
#include "BenchStart.h"

#include <cstdio>

namespace kelvtest {

std::optional<BenchStart>
findBench(const char *program, const std::function<bool(const kelvsim::SimSwitchInfo &)> &fits, const char *wanted) {
    BenchStart bench;
    bench.adapter = benchAdapterIndex(program);
    if (bench.adapter < 0)
        return std::nullopt;
    // Safe to dereference: an index of 0 or more was found by matching this name.
    bench.adapterName = *benchAdapterName();
    try {
        bench.switches = kelvsim::SimControl::fromEnvironment().switches();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: simulator not reachable: %s\n", program, e.what());
        return std::nullopt;
    }
    // An empty fits is tested before the call, because calling an empty std::function throws.
    for (const kelvsim::SimSwitchInfo &candidate : bench.switches)
        if (!fits || fits(candidate)) {
            bench.target = candidate;
            return bench;
        }
    std::fprintf(stderr, "%s: the profile has no %s\n", program, wanted);
    return std::nullopt;
}

} // namespace kelvtest
