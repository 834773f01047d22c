// The Port Configuration page's list and its dialog's OK while the simulator
// loses requests and loses, repeats, delays and spoils replies: the list
// shows the switch's settings or reports a failure, and OK changes only the
// chosen fields of the chosen ports (a read that failed ends it before
// anything is built on it).
#include "support/FaultBenchTest.h"

#include "core/base/ProgramState.h"
#include "core/config/PortConfig.h"

namespace {

using namespace faultbench;

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

class PortConfigUnderFaults : public FaultBenchTest {};

TEST_F(PortConfigUnderFaults, ListShowsTheSwitchsSettingsAndOkChangesOnlyWhatWasChosen) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kAccess));
    const PortLayout layout = activeSwitch().layout();
    const SwitchIdentity sw = identityOf(kAccess);

    FaultBench bench(*sim, faultPlan(41));
    for (int round = 0; bench.wantsMore(round, 5, 9); ++round) {
        bench.run<QList<PortConfigRow>>(
            sw,
            [layout](SwitchRegisters &r) {
                PortRates rates;
                const PortConfigReading reading = readPortConfigRows(r, layout.portCount, layout.variant, rates);
                return Outcome<QList<PortConfigRow>>{reading.ok(), reading.value};
            },
            "Port Configuration refresh");

        PortConfigChange change;
        change.portCount = layout.portCount;
        change.variant = layout.variant;
        change.ports = round % 2 ? PortSet{0, 5, 23} : PortSet{2};
        change.disable = round % 3 == 0;
        change.txCode = round % 8;
        if (round % 2)
            change.rxCode = (round + 3) % 8;
        change.pauseMode = round % 4;
        change.trunkGroups[size_t(round % 8)] = round % 2 == 0;
        bench.run<int>(
            sw, [&](SwitchRegisters &r) { return Outcome<int>{applyPortConfig(r, change, clock).ok()}; },
            "Config port OK");
    }
    bench.expectEveryFaultMet();
}

} // namespace
