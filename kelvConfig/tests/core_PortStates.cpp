// The port states as values, before any text: link, speed code, duplex and
// flow control, port type, bandwidth codes and trunk group of each user port
// under the port map.
#include "core/status/PortStates.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kMac = testMac("02:00:00:00:50:09");

struct PortStates : ::testing::Test {
    ProgramStateGuard guard;
    FakeNetwork network;
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = switchRegisters({kMac, 0x1234});
};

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
