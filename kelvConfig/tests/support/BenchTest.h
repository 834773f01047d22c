// The fixture of the program's tests on the demo network: the program-wide
// values put back, the program's clock a fake one (the bench's switches
// need no settling time), a working directory of its own, the simulator
// with every fault off and the demo switches discovered.
#pragma once

#include "support/Bench.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"

#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"

class BenchTest : public kelvtest::DemoTest {
protected:
    void SetUp() override {
        DemoTest::SetUp();
        ASSERT_TRUE(discoverSwitches(kelvtest::demo::SwitchCount));
    }

    // Makes `mac` the active switch with the demo's key and reads its port layout.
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
};
