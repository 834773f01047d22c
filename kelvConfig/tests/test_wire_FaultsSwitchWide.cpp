// The switch-wide settings pages (Global, QoS, Device Features, Device
// Security) refreshed and updated, round after round, while the simulator
// loses requests and loses, repeats, delays and spoils replies: each refresh
// shows the switch's values or reports its failure, each Update writes
// exactly what was asked.
#include "support/FaultBenchTest.h"

#include "core/config/DeviceConfig.h"
#include "core/config/DeviceSecurity.h"
#include "core/config/GlobalConfig.h"
#include "core/config/QosConfig.h"

#include <tuple>

namespace {

using namespace faultbench;

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

class SwitchWidePagesUnderFaults : public FaultBenchTest {};

TEST_F(SwitchWidePagesUnderFaults, RefreshShowsTheSwitchsValuesAndUpdateWritesOnlyWhatWasAsked) {
    poke(kAccess, 0x0607, 0x8012);
    poke(kAccess, 0x0400, 0x0013);
    poke(kAccess, 0x0308, 0x00F0);
    poke(kAccess, 0x0309, 0x0105);
    ASSERT_NO_FATAL_FAILURE(makeActive(kAccess));
    const int variant = activeSwitch().layout().variant;
    const SwitchIdentity sw = identityOf(kAccess);

    FaultBench bench(*sim, faultPlan(11));
    for (int round = 0; bench.wantsMore(round, 5, 9); ++round) {
        const bool odd = round % 2;
        bench.run<GlobalSettings>(
            sw,
            [](SwitchRegisters &r) {
                const auto read = readGlobalSettings(r);
                return Outcome<GlobalSettings>{read.ok(), read.ok() ? *read : GlobalSettings{}};
            },
            "Global refresh");
        bench.run<int>(
            sw,
            [odd](SwitchRegisters &r) {
                return Outcome<int>{updateGlobalSettings(r, GlobalSettings{odd, !odd}).ok()};
            },
            "Global Update");

        using QosShown = std::tuple<std::optional<QosControl>, PortSet, PortSet>;
        bench.run<QosShown>(
            sw,
            [variant](SwitchRegisters &r) {
                const auto read = readQosSettings(r, variant);
                return Outcome<QosShown>{read.ok(),
                                         {read.value.control, read.value.forcedHigh, read.value.forcedHighRead}};
            },
            "QoS refresh");
        bench.run<int>(
            sw,
            [variant, odd, round](SwitchRegisters &r) {
                QosChange change{QosControl{odd, !odd, odd, round % 4}, odd ? PortSet{0, 3, 25} : PortSet{7}};
                return Outcome<int>{updateQosSettings(r, change, variant).ok()};
            },
            "QoS Update");

        using FeaturesShown = std::tuple<std::optional<bool>, std::optional<QString>>;
        bench.run<FeaturesShown>(
            sw,
            [](SwitchRegisters &r) {
                const auto read = DeviceConfig::readFeatures(r);
                return Outcome<FeaturesShown>{read.ok(), {read.value.igmpSnooping, read.value.routerPorts}};
            },
            "Device Features refresh");
        bench.run<int>(
            sw, [odd](SwitchRegisters &r) { return Outcome<int>{DeviceConfig::writeIgmpSnooping(r, odd).ok()}; },
            "Device Features Update");

        using SecurityShown = std::tuple<std::optional<QString>, std::optional<int>, std::optional<int>>;
        bench.run<SecurityShown>(
            sw,
            [](SwitchRegisters &r) {
                const auto read = DeviceSecurity::readSecurity(r);
                return Outcome<SecurityShown>{read.ok(), {read.value.keyText, read.value.maskLow, read.value.maskHigh}};
            },
            "Device Security refresh");
        bench.run<int>(
            sw,
            [odd](SwitchRegisters &r) {
                const DeviceSecurity::Masks masks{odd ? 0x0020 : 0, odd ? 0 : 0x0100};
                const auto written = DeviceSecurity::writeSecurity(r, masks, std::nullopt);
                return Outcome<int>{written.ok() && *written == DeviceSecurity::KeyChange::Unchanged};
            },
            "Device Security Update");
    }
    bench.expectEveryFaultMet();
}

} // namespace
