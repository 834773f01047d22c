/*
 * Counts register traffic by handing out registers that bump the library's atomic counters and
 * then pass each call on to the ordinary ones. The timing helper reads those counters before and
 * after a run and keeps the difference. The registers hold a reference to the library, which must
 * outlive them.
 */
#include "program/CountingLibrary.h"

#include "BenchTiming.h"

#include "core/switch/WriteConfirmation.h"

namespace kelvtest {

class CountingLibrary::CountingRegisters : public LibraryRegisters {
public:
    CountingRegisters(const SwitchIdentity &identity, CountingLibrary &counts)
        : LibraryRegisters(identity), counts_(counts) {}
    RegisterValue read(int reg) override {
        ++counts_.reads_;
        return LibraryRegisters::read(reg);
    }
    RegisterStatus write(int reg, int value) override {
        ++counts_.writesCounted_;
        return LibraryRegisters::write(reg, value);
    }

private:
    CountingLibrary &counts_;
};

std::unique_ptr<SwitchRegisters> CountingLibrary::registers(const SwitchIdentity &identity) {
    auto counting = std::make_unique<CountingRegisters>(identity, *this);
    if (writes_ == Writes::Sent)
        return counting;
    // The confirming layer goes outside the counting one, so what it sends through the wrapped
    // registers is counted too.
    return std::make_unique<ConfirmingRegisters>(std::move(counting));
}

RunTiming timeRuns(const std::function<bool()> &run, int runs, const CountingLibrary &counting) {
    std::vector<double> times;
    RunTiming timing;
    for (int i = 0; i < runs; ++i) {
        const long reads = counting.reads();
        const long writes = counting.writes();
        const auto start = Steady::now();
        const bool ok = run();
        times.push_back(msSince(start));
        // Assigned, not summed: the figures left are the last run's, while failures add up over
        // the runs.
        timing.reads = counting.reads() - reads;
        timing.writes = counting.writes() - writes;
        if (!ok)
            ++timing.failures;
    }
    timing.ms = median(std::move(times));
    return timing;
}

} // namespace kelvtest
