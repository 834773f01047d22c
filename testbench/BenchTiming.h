// The figures of the benchmarks: elapsed times, medians and percentiles, and
// one operation timed over and over.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace kelvtest {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point start);
double usSince(Steady::time_point start);

// The value below which `share` of the values lie (0.5 the median, 1 the
// largest); 0 when there are none.
double percentile(std::vector<double> values, double share);
inline double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

// The times of the runs of an operation that succeeded, in milliseconds,
// and how many failed.
struct Samples {
    std::vector<double> ms;
    int failures = 0;
    double median() const { return kelvtest::median(ms); }
    double percentile(double share) const { return kelvtest::percentile(ms, share); }
};

// Runs `operation(i)` for i = 0 .. count - 1, timing each; false is a failure.
Samples timeEach(int count, const std::function<bool(int i)> &operation);

} // namespace kelvtest
