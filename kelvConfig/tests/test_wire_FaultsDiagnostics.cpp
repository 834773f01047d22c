// The diagnostics pages' reads while the simulator loses requests and loses,
// repeats, delays and spoils replies: the fault information is the switch's,
// and the script console's register and PHY accesses show what the switch
// holds or say "error", writing only what the command asked.
#include "support/FaultBenchTest.h"

#include "core/diag/FaultInformation.h"
#include "core/diag/ScriptInterpreter.h"

#include <algorithm>
#include <map>

namespace {

using namespace faultbench;

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

class DiagnosticsUnderFaults : public FaultBenchTest {};

TEST_F(DiagnosticsUnderFaults, FaultInformationAndPhyAccessShowTheSwitchsValuesOrAnError) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    const PortLayout layout = activeSwitch().layout();
    const SwitchIdentity sw = identityOf(kCore);

    FaultBench bench(*sim, faultPlan(31));
    std::map<int, int> phyValue; // what the PHYs' register 20 holds, once a write of it got through
    for (int round = 0; bench.wantsMore(round, 6, 10); ++round) {
        poke(kCore, 0x0101, 0x0101 << (round % 8));
        poke(kCore, 0x0102, (round % 16) << 1);
        bench.run<FaultReading>(
            sw,
            [layout](SwitchRegisters &r) {
                const FaultReading reading = readFaults(r, layout);
                return Outcome<FaultReading>{reading.status && reading.loopPorts, reading};
            },
            "Fault information refresh");

        const QByteArray get = "get 0x" + QByteArray::number(0x0101 + round % 2, 16);
        bench.run<ScriptResult>(
            sw,
            [&](SwitchRegisters &r) {
                const ScriptResult result = ScriptInterpreter(r, clock).run(get);
                return Outcome<ScriptResult>{result.code == ScriptCode::Done, result};
            },
            "Script get");

        // PHY storage registers: a write, then a read of it back.
        const int phy = 1 + round % 4;
        const int value = 0x1000 + round;
        const QByteArray setPhy = QStringLiteral("set phy %1 20 0x%2").arg(phy).arg(value, 0, 16).toLatin1();
        const bool written = bench.run<ScriptResult>(
            sw,
            [&](SwitchRegisters &r) {
                const ScriptResult result = ScriptInterpreter(r, clock).run(setPhy);
                return Outcome<ScriptResult>{!result.text.contains(QLatin1String("error")), result};
            },
            "Script set phy");
        // A PHY write whose set was lost may have been sent again: its value is
        // checked only when no set was lost.
        const auto log = sim->requestLog();
        const bool setLost = std::any_of(log.begin(), log.end(), [](const kelvsim::RequestRecord &record) {
            return record.opcode == kelvsim::opcode::Set && record.result == kelvsim::result::RequestDropped;
        });
        if (written && !setLost)
            phyValue[phy] = value;
        else
            phyValue.erase(phy); // its write may have failed before or after it reached the PHY

        // A PHY read goes through the switch's PHY window, whose value the
        // write before it selects: checked against the value last written.
        bench.begin();
        CheckedRegisters wire(*sim, sw);
        const ScriptResult read =
            ScriptInterpreter(wire, clock).run(QStringLiteral("get phy %1 20").arg(phy).toLatin1());
        const bool failed = read.text.endsWith(QLatin1String("error \n"));
        if (!failed && phyValue.count(phy)) {
            EXPECT_EQ(read.text,
                      QStringLiteral("get address: 0x%1 0x14 value: 0x%2 \n").arg(phy).arg(phyValue[phy], 0, 16))
                << "seed " << bench.plan().seed;
        }
        bench.endUnreferenced(sw, wire, !failed, "Script get phy");
    }
    bench.expectEveryFaultMet();
}

} // namespace
