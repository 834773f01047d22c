// The fixture of the bench tests under faults: the demo network found
// without faults, one switch made active, the program's clock a fake one
// (the bench's switches need no settling time), then the fault plan.
#pragma once

#include "support/Bench.h"
#include "support/FakeSwitch.h"
#include "support/FaultBench.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"

#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"

#include <optional>

namespace faultbench {

inline const QString kCore = QStringLiteral("02:00:00:00:10:01");   // 26 ports, identity port map
inline const QString kAccess = QStringLiteral("02:00:00:00:10:02"); // 24 ports, neighbours swapped
inline const QString kEdge = QStringLiteral("02:00:00:00:10:03");   // 26 ports, even chip ports first

class FaultBenchTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.emplace(kelvsim::SimControl::fromEnvironment());
        for (const char *fault : kelvsim::fault::Shares)
            sim->setFaultAll(fault, "0");
        for (const char *fault : {kelvsim::fault::Silent, kelvsim::fault::Delay, kelvsim::fault::DropNextReply,
                                  kelvsim::fault::DropNextRequest})
            sim->setFaultAll(fault, "0");
        ASSERT_TRUE(discoverSwitches(3));
    }

    void makeActive(const QString &mac) {
        activeSwitch().setIdentity(testMac(mac), LibraryDefaultAuthKey);
        ASSERT_TRUE(ReadPortMapVariant());
    }
    static SwitchIdentity identityOf(const QString &mac) { return {testMac(mac), LibraryDefaultAuthKey}; }
    void poke(const QString &mac, int address, int value) {
        sim->pokeRegister(simMac(mac), quint16(address), std::uint32_t(value));
    }
    int reg(const QString &mac, int address) { return int(sim->readRegister(simMac(mac), quint16(address))); }

    ProgramStateGuard state;
    FakeClock clock;
    ScopedWorkingDirectory dir;
    std::optional<kelvsim::SimControl> sim;
};

} // namespace faultbench
