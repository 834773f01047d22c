// One MIB counter polling pass of a 26-port switch (78 counter reads)
// through the program's polling run over the real library against kelvSim,
// next to 78 times the p50 of a single counter read of the same run: the
// run should add little to the reads it is made of.
// Run on the test bench: scripts/bench.sh (demo profile).
#include "core/switch/ActiveSwitch.h"
#include "core/status/PortCounterPolling.h"
#include "core/base/ProgramState.h"
#include "core/switch/RegisterSeam.h"

#include "BenchStart.h"
#include "BenchTiming.h"
#include "program/ProgramOnBench.h"

#include "core/switch/KelvLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kSingleReads = 780;
constexpr int kPasses = 40;
constexpr int kReadsPerPass = 78;

using kelvtest::percentile;
using kelvtest::usSince;

// Real time for the run's timestamps; its sleep ends the run at once, so
// one run is one pass.
class OnePassClock : public Clock {
public:
    explicit OnePassClock(PollingState &state) : state_(state) {}
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    bool wait(Duration, const QString &, const std::atomic<bool> *) override {
        state_.advanceToken();
        return false;
    }
    void yieldToUi() override {}

private:
    PollingState &state_;
};

} // namespace

int main() {
    const auto bench = kelvtest::findBench(
        "kelvCounterBench", [](const kelvsim::SimSwitchInfo &s) { return s.ports == 26; }, "26-port switch");
    if (!bench)
        return kelvtest::BenchNotUsable;
    const char *adapter = bench->adapterName.c_str();
    const kelvsim::SimSwitchInfo &target = bench->target;
    KelvLibrary library;
    if (library.openAdapter(bench->adapter) != AdapterOpenError::None) {
        std::fprintf(stderr, "kelvCounterBench: setAdapter failed\n");
        return 1;
    }

    const SwitchIdentity identity = kelvtest::identityOf(target);
    const MacAddress &mac = identity.mac;
    activeSwitch().setIdentity(mac, target.key);
    activeSwitch().setPortLayout({target.portMap, 26});
    std::printf("kelvCounterBench on %s: switch %s, %d single reads, %d passes of %d reads\n\n", adapter,
                qPrintable(mac.text()), kSingleReads, kPasses, kReadsPerPass);

    // Single counter reads through the same seam the run uses.
    const auto registers = library.registers(identity);
    const kelvtest::Samples reads = kelvtest::timeEach(
        kSingleReads, [&](int i) { return registers->read(MibCounter::RxCounterBase + i % 26).ok(); });
    std::vector<double> single;
    for (const double ms : reads.ms)
        single.push_back(ms * 1000.0);
    const int singleFailures = reads.failures;

    PollingState state;
    OnePassClock clock(state);
    PortRates rates;
    std::vector<double> passes;
    int shown = 0;
    CounterPollingHooks hooks;
    hooks.showPass = [&](const CounterPass &) { ++shown; };
    const std::atomic<bool> stop{false};
    for (int i = 0; i < kPasses; ++i) {
        const CounterPollingSetup setup{state.advanceToken(), identity, 26, target.portMap, false};
        const auto t0 = Steady::now();
        runCounterPolling(state, setup, rates, clock, stop, hooks);
        passes.push_back(usSince(t0));
    }

    const double singleP50 = percentile(single, 0.5);
    const double passP50 = percentile(passes, 0.5);
    std::printf("single counter read        p50 %9.1f us   p99 %9.1f us   failures %d\n", singleP50,
                percentile(single, 0.99), singleFailures);
    std::printf("polling pass (78 reads)    p50 %9.1f us   p99 %9.1f us   passes shown %d of %d\n", passP50,
                percentile(passes, 0.99), shown, kPasses);
    std::printf("\npass ratio (pass p50 / (78 x read p50)):       %6.2f   (target <= 1.50)\n",
                singleP50 > 0 ? passP50 / (kReadsPerPass * singleP50) : 0.0);
    return 0;
}
