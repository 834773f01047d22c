// The start of a benchmark: the bench adapter and the simulated switches,
// one of them chosen as its target. Each step that fails says so on stderr,
// naming the benchmark; the benchmark then exits with BenchNotUsable.
#pragma once

#include "BenchAdapter.h"
#include "SimControl.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvtest {

struct BenchStart {
    int adapter = -1; // the library's index of the bench adapter
    std::string adapterName;
    std::vector<kelvsim::SimSwitchInfo> switches; // as the simulator lists them
    kelvsim::SimSwitchInfo target;                // the first that fits
};

// Finds the bench adapter and the simulator's switches and chooses the first
// switch that `fits` (any when not given); `wanted` names it for the note
// when none does ("26-port switch").
std::optional<BenchStart> findBench(const char *program,
                                    const std::function<bool(const kelvsim::SimSwitchInfo &)> &fits = {},
                                    const char *wanted = "switch");

} // namespace kelvtest
