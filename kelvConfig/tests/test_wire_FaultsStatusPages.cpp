// The Port Status page's reading, round after round, while the simulator
// loses requests and loses, repeats, delays and spoils replies: every row
// shown is the switch's, or the refresh reports its failure.
#include "support/FaultBenchTest.h"

#include "core/diag/FaultInformation.h"
#include "core/status/PortStatusRows.h"

namespace {

using namespace faultbench;

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

class StatusPagesUnderFaults : public FaultBenchTest {};

TEST_F(StatusPagesUnderFaults, RefreshShowsTheSwitchsRowsOrReportsItsFailure) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kEdge));
    const PortLayout layout = activeSwitch().layout();
    const SwitchIdentity sw = identityOf(kEdge);

    FaultBench bench(*sim, faultPlan(21));
    for (int round = 0; bench.wantsMore(round, 6, 10); ++round) {
        // The switch changes between refreshes: a refresh must not show the rows before.
        poke(kEdge, 0x0619 + round % 13, (round % 2) ? 0x0010 : 0x1010);
        bench.run<QList<PortStatusRow>>(
            sw,
            [layout](SwitchRegisters &r) {
                const auto rows = readPortStatusRows(r, layout.portCount, layout.variant);
                return Outcome<QList<PortStatusRow>>{rows.ok(), rows.ok() ? *rows : QList<PortStatusRow>{}};
            },
            "Port Status refresh");
    }
    bench.expectEveryFaultMet();
}

} // namespace
