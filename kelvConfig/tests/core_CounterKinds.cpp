// The counter kinds as values: each port's three kinds from its chip port's
// six bits of the pair register, under the port map, and a failed read that
// keeps the ports read before it.
#include "core/status/CounterKinds.h"
#include "core/switch/PortMap.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kMac = testMac("02:00:00:00:50:07");

struct CounterKinds : ::testing::Test {
    ProgramStateGuard guard;
    FakeNetwork network;
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = switchRegisters({kMac, 0x1234});
};

TEST_F(CounterKinds, EachPortHasTheKindsOfItsChipPort) {
    // Chip port 0: bytes, packets, drops; chip 1: packets, bytes, CRC errors;
    // chip 24: packets, packets, collisions; chip 25: codes 2, 3, 0 as they are.
    sw.setReg(0x0700, (0 | 1 << 2 | 1 << 4) | (1 | 0 << 2 | 2 << 4) << 6);
    sw.setReg(0x070C, (1 | 1 << 2 | 3 << 4) | (2 | 3 << 2 | 0 << 4) << 6);
    for (int variant : {0, 3}) {
        SCOPED_TRACE(variant);
        network.clearLog();
        const RegisterReading<QList<PortCounterKinds>> reading = readCounterKinds(*registers, 26, variant);
        ASSERT_FALSE(reading.error);
        ASSERT_EQ(reading.value.size(), 26);
        QStringList expectedLog;
        for (int u = 0; u < 26; ++u)
            expectedLog << QString::asprintf("read 0x%04X -> 0x%04X", 0x0700 + PortMap::userToChip(variant, u) / 2,
                                             unsigned(sw.reg(0x0700 + PortMap::userToChip(variant, u) / 2)));
        EXPECT_EQ(network.log(), expectedLog);
        const auto kindsOfChip = [&](int chip) { return reading.value[PortMap::chipToUser(variant, chip)]; };
        EXPECT_EQ(kindsOfChip(0), (PortCounterKinds{{MibCounter::Bytes, MibCounter::Packets, MibCounter::Drops}}));
        EXPECT_EQ(kindsOfChip(1), (PortCounterKinds{{MibCounter::Packets, MibCounter::Bytes, MibCounter::CrcErrors}}));
        EXPECT_EQ(kindsOfChip(24),
                  (PortCounterKinds{{MibCounter::Packets, MibCounter::Packets, MibCounter::Collisions}}));
        EXPECT_EQ(kindsOfChip(25), (PortCounterKinds{{2, 3, 0}}));
        EXPECT_EQ(kindsOfChip(25).of(CounterSlot::Tx), 3);
    }
}

TEST_F(CounterKinds, AFailedReadEndsTheReadingAndKeepsThePortsBeforeIt) {
    sw.failOn(RegisterOp::Read, 0x0702);
    const RegisterReading<QList<PortCounterKinds>> reading = readCounterKinds(*registers, 24, 0);
    EXPECT_EQ(reading.value.size(), 4); // ports 1-4 from pairs 0 and 1
    EXPECT_EQ(reading.error, (RegisterError{RegisterOp::Read, 0x0702, 0, kMac}));
    EXPECT_EQ(network.log(), (QStringList{"read 0x0700 -> 0x0000", "read 0x0700 -> 0x0000", "read 0x0701 -> 0x0000",
                                          "read 0x0701 -> 0x0000", "read 0x0702 failed"}));
}

} // namespace
