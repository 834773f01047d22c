/*
 * Measures with a monotonic clock, so changes to the system time do not distort the figures.
 */
#include "BenchTiming.h"

#include <algorithm>

namespace kelvtest {

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double usSince(Steady::time_point start) {
    return std::chrono::duration<double, std::micro>(Steady::now() - start).count();
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The clamp keeps share 1 in range: with 10 values, 0.5 picks index 5, the upper middle value,
    // and 1 gives 10, cut to 9.
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * share))];
}

Samples timeEach(int count, const std::function<bool(int i)> &operation) {
    Samples samples;
    for (int i = 0; i < count; ++i) {
        const auto start = Steady::now();
        if (operation(i))
            samples.ms.push_back(msSince(start));
        else
            ++samples.failures;
    }
    return samples;
}

} // namespace kelvtest
