// The status readings as values, before any text: each port's counter
// kinds from its chip port's six bits of the pair register, and its port
// state (link, speed code, duplex, flow control, port type, bandwidth codes,
// trunk group), under the port map; a failed read ends a reading.
#include "core/status/CounterKinds.h"
#include "core/status/PortStates.h"
#include "core/switch/PortMap.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kMac = testMac("02:00:00:00:50:07");

// One fake switch and its registers.
struct StatusValues : ::testing::Test {
    ProgramStateGuard guard;
    FakeNetwork network;
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kMac, 0x1234});
};
using CounterKinds = StatusValues;
using PortStates = StatusValues;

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

TEST_F(PortStates, EachUserPortHasTheStateOfItsChipPort) {
    // Chip port 0: up at 100M full with flow control, bandwidth rx 1 tx 7,
    // trunk group 1 with chip port 1; chip port 1: down at speed code 3.
    sw.setReg(0x0619, (1 << 5 | 1 << 4 | 1 << 2 | 1) | (3 << 8));
    sw.setReg(0x020A, 7 << 4 | 1);
    sw.setReg(0x0307, 0x0001);
    sw.setReg(0x0625, 1 << 4 | 2); // chip port 24 up at 1000M, half duplex
    sw.setReg(0x0100, 0x8);        // G1 copper (GMII), G2 fibre (TBI)
    const PortState fastUp{{1, true, true, true}, PortRegister::PortTypeFastEthernet, {1, 7}, 1};
    const PortState fastDown{{3, false, false, false}, PortRegister::PortTypeFastEthernet, {0, 0}, 1};
    const PortState idle{{0, false, false, false}, PortRegister::PortTypeFastEthernet, {0, 0}, std::nullopt};
    struct Case {
        int variant;
        int userOfChip1; // where chip port 1 lands
    };
    for (const Case &c : {Case{0, 1}, Case{2, 12}}) {
        SCOPED_TRACE(c.variant);
        const RegisterResult<QList<PortState>> states = readPortStates(*registers, 26, c.variant);
        ASSERT_TRUE(states);
        ASSERT_EQ(states->size(), 26);
        EXPECT_EQ(states->at(0), fastUp);
        EXPECT_EQ(states->at(c.userOfChip1), fastDown);
        EXPECT_EQ(states->at(c.userOfChip1 == 1 ? 12 : 1), idle);
        EXPECT_EQ(states->at(24),
                  (PortState{{2, false, true, false}, PortRegister::PortTypeGmii, {0, 0}, std::nullopt}));
        EXPECT_EQ(states->at(25).portType, PortRegister::PortTypeTbi);
    }
}

TEST_F(PortStates, TwentyFourPortsAreFastEthernetAndAFailureEndsTheReading) {
    sw.setReg(0x0100, 0xC);
    const RegisterResult<QList<PortState>> states = readPortStates(*registers, 24, 0);
    ASSERT_TRUE(states);
    for (const PortState &port : *states)
        EXPECT_EQ(port.portType, PortRegister::PortTypeFastEthernet);
    sw.failOn(RegisterOp::Read, 0x0307);
    const RegisterResult<QList<PortState>> failed = readPortStates(*registers, 24, 0);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (RegisterError{RegisterOp::Read, 0x0307, 0, kMac}));
}

} // namespace
