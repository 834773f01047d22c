// kelvLib through the program's library seam, counting the reads and writes
// that go out: what a benchmark sets a page operation's time against.
#pragma once

#include "core/switch/KelvLibrary.h"

#include <atomic>
#include <functional>

namespace kelvtest {

class CountingLibrary : public KelvLibrary {
public:
    // Confirmed: writes confirmed as kelvLib's own registers() hands them
    // out; Sent: each write one frame, so the writes counted are the page's.
    enum class Writes { Confirmed, Sent };
    explicit CountingLibrary(Writes writes) : writes_(writes) {}

    std::unique_ptr<SwitchRegisters> registers(const SwitchIdentity &identity) override;

    long reads() const { return reads_.load(); }
    long writes() const { return writesCounted_.load(); }

private:
    class CountingRegisters;
    Writes writes_;
    std::atomic<long> reads_{0};
    std::atomic<long> writesCounted_{0};
};

// The median time of `runs` runs of `run`, with the reads and writes of the
// last run through `counting` and the number of runs that failed.
struct RunTiming {
    double ms = 0;
    long reads = 0;
    long writes = 0;
    int failures = 0;
};
RunTiming timeRuns(const std::function<bool()> &run, int runs, const CountingLibrary &counting);

} // namespace kelvtest
