// The VLAN pages while the simulator loses requests and loses, repeats,
// delays and spoils replies: the VLAN list, Save Vlan, VLAN control and port
// tagging show the switch's values or report a failure, and write only what
// was asked (a Save Vlan whose reading failed writes nothing).
#include "support/FaultBenchTest.h"

#include "core/vlan/PortTagging.h"
#include "core/vlan/SaveVlan.h"
#include "core/vlan/VlanControl.h"
#include "core/vlan/VlanRegisters.h"
#include "core/vlan/VlanTable.h"

#include <atomic>

namespace {

using namespace faultbench;
using namespace VlanRegister;

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

class VlanPagesUnderFaults : public FaultBenchTest {
protected:
    // A table of four user entries: two overlapping port VLANs and a tag VLAN
    // (the boundary keeps each reading short).
    void setUpTable(int round) {
        const int system = reg(kCore, System);
        poke(kCore, System, withBoundary(system | TableInitialisedBit, 4));
        for (int e = 1; e <= LastEntry; ++e)
            for (int r = memberLow(e); r <= vlanId(e); ++r)
                poke(kCore, r, 0);
        poke(kCore, memberLow(1), 0x0FFF);
        poke(kCore, memberLow(2), 0xF800 | round);
        poke(kCore, memberHigh(3), 0x0001);
        poke(kCore, memberLow(3), 0x0100);
        poke(kCore, vlanId(3), 100 + round);
    }
};

TEST_F(VlanPagesUnderFaults, ListSaveVlanControlAndTaggingShowTheSwitchsValuesAndWriteOnlyWhatWasAsked) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    const PortLayout layout = activeSwitch().layout();
    const SwitchIdentity sw = identityOf(kCore);

    FaultBench bench(*sim, faultPlan(51));
    for (int round = 0; bench.wantsMore(round, 5, 9); ++round) {
        setUpTable(round);
        bench.run<QList<VlanEntry>>(
            sw,
            [](SwitchRegisters &r) {
                const std::atomic<bool> stop{false};
                const VlanListReading reading = readVlanList(r, stop);
                return Outcome<QList<VlanEntry>>{reading.ok(), reading.value};
            },
            "VLAN list refresh");
        bench.run<int>(
            sw,
            [](SwitchRegisters &r) {
                const auto saved = saveVlan(r);
                return Outcome<int>{saved.ok() && !saved->refused()};
            },
            "Save Vlan");

        bench.run<VlanControlOptions>(
            sw,
            [](SwitchRegisters &r) {
                const auto read = readVlanControl(r);
                return Outcome<VlanControlOptions>{read.ok(), read.ok() ? *read : VlanControlOptions{}};
            },
            "VLAN control refresh");
        VlanControlOptions options;
        options.on[VlanControlOptions::VlanFunction] = true;
        options.on[VlanControlOptions::TagAware] = round % 2;
        options.on[VlanControlOptions::IngressFiltering] = round % 3 == 0;
        bench.run<int>(
            sw, [&](SwitchRegisters &r) { return Outcome<int>{updateVlanControl(r, options).ok()}; },
            "VLAN control Update");

        const int chipPort = (round * 5) % ChipPorts;
        if (round % 3 == 0) {
            bench.run<QList<PortTag>>(
                sw,
                [layout](SwitchRegisters &r) {
                    const PortTagReading reading = readPortTags(r, layout.variant, layout.portCount);
                    return Outcome<QList<PortTag>>{reading.ok(), reading.value};
                },
                "Port tagging list");
        }
        bench.run<PortTag>(
            sw,
            [chipPort](SwitchRegisters &r) {
                const auto tag = readPortTag(r, chipPort);
                return Outcome<PortTag>{tag.ok(), tag.ok() ? *tag : PortTag{}};
            },
            "Port tag row refresh");
        // The tag dialog reports nothing: what it shows must be the switch's
        // (a value it could not read stays empty).
        bench.run<TagDialogValues>(
            sw,
            [chipPort](SwitchRegisters &r) {
                const TagDialogValues values = readTagDialogValues(r, chipPort);
                return Outcome<TagDialogValues>{values.mode && values.pvidByte, values};
            },
            "Tag dialog",
            [](const TagDialogValues &shown, const TagDialogValues &held) {
                return (!shown.mode || shown.mode == held.mode) && (!shown.pvidByte || shown.pvidByte == held.pvidByte);
            });
        bench.run<int>(
            sw,
            [chipPort, round](SwitchRegisters &r) { return Outcome<int>{writeTagMode(r, chipPort, round % 4).ok()}; },
            "Port tag mode OK");
    }
    bench.expectEveryFaultMet();
}

} // namespace
