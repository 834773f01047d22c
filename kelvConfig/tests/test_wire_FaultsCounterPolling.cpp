// The MIB counter polling while the simulator loses requests and loses,
// repeats, delays and spoils replies: every reading taken is one the counter
// held during the pass, and no sum grows by more than the counter counted (a
// lost or stale reply must never add a wrapped difference).
#include "support/FaultBenchTest.h"

#include "core/base/ProgramState.h"
#include "core/status/PortCounterPolling.h"
#include "core/switch/PortMap.h"

#include <array>

namespace {

using namespace faultbench;

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

constexpr int kPorts = 4; // linked ports with traffic; a pass reads 12 counters

class CounterPollingUnderFaults : public FaultBenchTest {
protected:
    using Counters = std::array<std::array<std::uint32_t, CounterSlotCount>, kPorts>;
    Counters counters(int variant) {
        Counters held{};
        for (int u = 0; u < kPorts; ++u)
            for (int slot = 0; slot < CounterSlotCount; ++slot)
                held[u][slot] =
                    std::uint32_t(reg(kCore, counterRegister(CounterSlot(slot), PortMap::userToChip(variant, u))));
        return held;
    }
};

TEST_F(CounterPollingUnderFaults, SumsGrowOnlyByWhatTheCountersCounted) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    const int variant = activeSwitch().layout().variant;
    const SwitchIdentity sw = identityOf(kCore);
    PollingState polling;
    PortRates rates;
    const std::atomic<bool> stop{false};
    const Counters start = counters(variant);
    std::array<std::array<std::uint64_t, CounterSlotCount>, kPorts> lastSum{};

    FaultBench bench(*sim, faultPlan(61));
    for (int round = 0; bench.wantsMore(round, 5, 9); ++round) {
        const Counters before = counters(variant);
        std::optional<CounterPass> shown;
        CounterPollingHooks hooks;
        hooks.showPass = [&](const CounterPass &pass) { shown = pass; };
        const CounterPollingSetup setup{polling.token(), sw, kPorts, variant, false, true, true};
        bench.begin();
        EXPECT_EQ(runCounterPolling(polling, setup, rates, clock, stop, hooks), PollingEnd::OnePassDone);
        const Counters after = counters(variant);
        ASSERT_TRUE(shown);
        bool anyRead = false;
        for (int u = 0; u < kPorts; ++u) {
            for (int slot = 0; slot < CounterSlotCount; ++slot) {
                SCOPED_TRACE(QStringLiteral("round %1 port %2 counter %3 seed %4")
                                 .arg(round)
                                 .arg(u)
                                 .arg(slot)
                                 .arg(bench.plan().seed)
                                 .toStdString());
                const auto &cell = shown->ports.at(u).cells[size_t(slot)];
                if (!cell) {
                    if (slot != int(CounterSlot::Third))
                        lastSum[u][slot] = 0; // starts again from a baseline
                    continue;
                }
                anyRead = true;
                const std::uint32_t reading = polling.lastReading(u, CounterSlot(slot));
                EXPECT_GE(reading, before[u][slot]);
                EXPECT_LE(reading, after[u][slot]);
                EXPECT_EQ(cell->sum, polling.sum(u, CounterSlot(slot)));
                EXPECT_LE(cell->sum, std::uint64_t(after[u][slot] - start[u][slot]));
                EXPECT_GE(cell->sum, lastSum[u][slot]);
                lastSum[u][slot] = cell->sum;
            }
        }
        // A pass reports nothing: its failed cells only keep what the list showed.
        bench.endUnreferenced(sw, QList<Write>{}, anyRead, "Counter polling pass");
    }
    bench.expectEveryFaultMet();
}

} // namespace
