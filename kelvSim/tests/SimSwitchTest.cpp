// Register behaviours of one switch, stepped through time by hand.
#include "SimSwitch.h"

#include <gtest/gtest.h>

using namespace kelvsim;

namespace {

SwitchProfile profileWith(const std::string &extra) {
    return parseProfile("[switch s]\nmac = 02:00:00:00:00:09\nlink_up = 0-3\n" + extra, "test").switches.at(0);
}

class SwitchTest : public ::testing::Test {
protected:
    SimSettings settings; // defaults: restart 2000 ms, save 2000 ms, MAC byte taken at once
    std::optional<SimSwitch> sw;

    SimSwitch &make(const std::string &extra = "controller = yes\n") {
        sw.emplace(profileWith(extra), settings, 0);
        return *sw;
    }
};

TEST_F(SwitchTest, SaveRequestIsClearedByTheControllerAfterTheDelay) {
    make().write(reg::SystemInfo, bits::SaveRequest, 100);
    EXPECT_EQ(sw->read(reg::SystemInfo, 2099), bits::Controller | bits::SaveRequest);
    EXPECT_EQ(sw->read(reg::SystemInfo, 2100), bits::Controller);
    EXPECT_TRUE(sw->hasSnapshot());
}

TEST_F(SwitchTest, SaveRequestStaysWithoutControllerOrWhenTheControllerNeverSaves) {
    make("controller = no\n").write(reg::SystemInfo, bits::SaveRequest | bits::Controller, 0);
    EXPECT_EQ(sw->read(reg::SystemInfo, 60'000), bits::SaveRequest) << "bit 1 is not writable";

    settings.saveMs.reset();
    make().write(reg::SystemInfo, bits::SaveRequest, 0);
    EXPECT_EQ(sw->read(reg::SystemInfo, 60'000), bits::Controller | bits::SaveRequest);
    EXPECT_FALSE(sw->hasSnapshot());
}

TEST_F(SwitchTest, RestartSilencesTheSwitchThenBringsBackTheSavedRegisters) {
    make().write(0x0308, 0xAAAA, 0);
    sw->write(reg::SystemInfo, bits::SaveRequest | bits::ResetAck, 0);
    sw->advance(2000); // saved with 0x0308 = 0xAAAA
    sw->write(0x0308, 0xBBBB, 2000);
    sw->write(reg::ResetControl, 0x0003, 2500);
    EXPECT_TRUE(sw->restarting());
    sw->advance(4499);
    EXPECT_TRUE(sw->restarting());
    sw->advance(4500);
    EXPECT_FALSE(sw->restarting());
    EXPECT_EQ(sw->read(0x0308, 4500), 0xAAAAu);
    EXPECT_EQ(sw->read(reg::SystemInfo, 4500), bits::Controller) << "reset flag (bit 0) clear after a restart";
    EXPECT_EQ(sw->restartCount(), 1);
}

TEST_F(SwitchTest, RestartWithoutControllerBringsBackFactoryValues) {
    make("controller = no\nreg.0x0308 = 0x1\n").write(0x0308, 0xBBBB, 0);
    sw->write(reg::SystemInfo, bits::ResetAck, 0);
    sw->write(reg::ResetControl, bits::Restart, 0);
    sw->advance(2000);
    EXPECT_EQ(sw->read(0x0308, 2000), 0x1u);
    EXPECT_EQ(sw->read(reg::SystemInfo, 2000), 0u);
}

TEST_F(SwitchTest, WritingOneToResetControlDoesNotRestart) {
    make().write(reg::ResetControl, 0x0001, 0);
    EXPECT_FALSE(sw->restarting());
    EXPECT_EQ(sw->restartCount(), 0);
}

TEST_F(SwitchTest, ResetAcknowledgeStaysAsWritten) {
    make().write(reg::SystemInfo, bits::ResetAck | 0x40, 0);
    EXPECT_EQ(sw->read(reg::SystemInfo, 100'000), bits::ResetAck | bits::Controller | 0x40);
}

TEST_F(SwitchTest, MailboxTakesSixBytesIntoTheProgrammedAddress) {
    settings.macAckMs = 5;
    make();
    const MacAddress wanted{0x02, 0x10, 0x2A, 0x30, 0x40, 0x01};
    Millis now = 0;
    for (std::uint32_t i = 0; i < 6; ++i, now += 5) {
        EXPECT_FALSE(sw->programmedMac());
        sw->write(reg::MacMailbox, std::uint32_t{wanted[i]} << 8 | bits::MailboxPending | i, now);
        EXPECT_TRUE(sw->read(reg::MacMailbox, now + 4) & bits::MailboxPending);
        EXPECT_EQ(sw->read(reg::MacMailbox, now + 5), std::uint32_t{wanted[i]} << 8 | i);
    }
    EXPECT_EQ(sw->programmedMac(), wanted);
}

TEST_F(SwitchTest, MailboxIsNeverClearedWithoutControllerOrWhenSetToNever) {
    make("controller = no\n").write(reg::MacMailbox, 0x0208, 0);
    EXPECT_EQ(sw->read(reg::MacMailbox, 60'000), 0x0208u);
    settings.macAckMs.reset();
    make().write(reg::MacMailbox, 0x0208, 0);
    EXPECT_EQ(sw->read(reg::MacMailbox, 60'000), 0x0208u);
    EXPECT_EQ(sw->programmedBytes()[0], false);
}

TEST_F(SwitchTest, PhyWriteAndReadGoThroughTheAccessRegisters) {
    make().write(reg::PhyWriteData, 0xBEEF, 0);
    sw->write(reg::PhyControl, 0xBC00 | bits::PhyWrite | 7 << 5 | 4, 0); // PHY 7 register 4
    sw->write(reg::PhyControl, 1 << 5 | 4, 0);                           // PHY 1 register 4: untouched
    EXPECT_EQ(sw->read(reg::PhyReadData, 0), 0u);
    sw->write(reg::PhyControl, 0x8000 | 7 << 5 | 4, 0);
    EXPECT_EQ(sw->read(reg::PhyReadData, 0), 0xBEEFu);
}

// PHY accesses as the program makes them: 0x0500 names PHY and register
// (bit 14 set for a write), 0x0501 carries the data, 0x0502 the answer.
std::uint32_t phyRead(SimSwitch &sw, unsigned phy, unsigned reg) {
    sw.write(reg::PhyControl, 0x8000 | phy << 5 | reg, 0); // bit 15 is kept as written
    return sw.read(reg::PhyReadData, 0);
}

void phyWrite(SimSwitch &sw, unsigned phy, unsigned reg, std::uint32_t value) {
    sw.write(reg::PhyWriteData, value, 0);
    sw.write(reg::PhyControl, bits::PhyWrite | phy << 5 | reg, 0);
}

TEST_F(SwitchTest, PhysAnswerWithTheirIdentityLinkAndStorage) {
    SimSwitch &s = make("controller = yes\nfaults = gphy2_absent\n"); // ports 0-3 have link
    EXPECT_EQ(phyRead(s, 3, 2), 0x0022u);
    EXPECT_EQ(phyRead(s, 3, 3), 0x1619u);
    EXPECT_EQ(s.peek(reg::PhyControl), 0x8000u | 3 << 5 | 3) << "the access register keeps what was written";
    EXPECT_EQ(phyRead(s, 2, 1), 0x786Du) << "link up";
    EXPECT_EQ(phyRead(s, 5, 1), 0x7869u) << "no link";
    EXPECT_EQ(phyRead(s, 24, 1), 0x7869u) << "G1 is fitted";

    phyWrite(s, 4, 4, 0x01E1);
    EXPECT_EQ(phyRead(s, 4, 4), 0x01E1u);
    EXPECT_EQ(phyRead(s, 5, 4), 0u) << "another PHY keeps its own registers";
    phyWrite(s, 2, 1, 0);
    phyWrite(s, 2, 2, 0x1234);
    EXPECT_EQ(phyRead(s, 2, 1), 0x786Du) << "status is read only";
    EXPECT_EQ(phyRead(s, 2, 2), 0x0022u) << "the identifier is read only";
}

TEST_F(SwitchTest, APhyResetRestoresPowerOnValuesAndClearsItself) {
    SimSwitch &s = make();
    phyWrite(s, 4, 0, 0x1000);
    phyWrite(s, 4, 4, 0x01E1);
    EXPECT_EQ(phyRead(s, 4, 0), 0x1000u);
    phyWrite(s, 4, 0, 0x8000);
    EXPECT_EQ(phyRead(s, 4, 0), 0x3100u);
    EXPECT_EQ(phyRead(s, 4, 4), 0u);
}

TEST_F(SwitchTest, AddressesWithoutAPhyReadAllOnesAndIgnoreWrites) {
    SimSwitch &s = make("controller = yes\nfaults = gphy1_absent\n");
    EXPECT_EQ(phyRead(s, 24, 2), 0xFFFFu) << "G1 reported absent";
    EXPECT_EQ(phyRead(s, 25, 2), 0x0022u);
    EXPECT_EQ(phyRead(s, 26, 2), 0xFFFFu) << "no chip port 26";
    phyWrite(s, 24, 4, 0x5555);
    phyWrite(s, 31, 4, 0x5555);
    EXPECT_EQ(phyRead(s, 24, 4), 0xFFFFu);
    EXPECT_EQ(phyRead(s, 31, 4), 0xFFFFu);

    SimSwitch &narrow = make("ports = 24\n");
    EXPECT_EQ(phyRead(narrow, 23, 2), 0x0022u);
    EXPECT_EQ(phyRead(narrow, 24, 2), 0xFFFFu) << "a 24-port switch has no gigabit PHYs";
}

TEST_F(SwitchTest, PhysComeBackWithPowerOnValuesAfterARestart) {
    SimSwitch &s = make();
    phyWrite(s, 4, 4, 0x01E1);
    s.write(reg::ResetControl, bits::Restart, 0);
    s.advance(2000);
    EXPECT_EQ(phyRead(s, 4, 4), 0u);
}

TEST_F(SwitchTest, CountersGrowByTheirKindAndWrap) {
    make("traffic.1 = 10240 2048 3 4 5\nframe_size = 1024\ncounter_start = 0xFFFFF000\n");
    // Port 1 is the odd half of pair 0: its kinds sit in bits 6-11.
    const std::uint16_t rx1 = kCounterBase + 1, tx1 = kCounterBase + 26 + 1, third1 = kCounterBase + 52 + 1;
    EXPECT_EQ(sw->read(rx1, 1000), 0xFFFFF000u + 10240);
    EXPECT_EQ(sw->read(tx1, 2000), 0u) << "0xFFFFF000 + 4096 wraps at 2^32";
    EXPECT_EQ(sw->read(third1, 1000), 0xFFFFF000u + 3) << "drops by default";

    sw->write(kCounterControlBase, 1u << 6 | 3u << 10, 1000); // port 1: rx packets, third = collisions
    EXPECT_EQ(sw->read(rx1, 3000), 0xFFFFF000u + 20) << "10 packets a second, from the kind change on";
    EXPECT_EQ(sw->read(third1, 3000), 0xFFFFF000u + 10);
    EXPECT_EQ(sw->read(kCounterBase + 5, 3000), 0xFFFFF000u) << "a port without traffic stands still";
}

TEST_F(SwitchTest, KeyFollowsTheKeyRegister) {
    make("key = 0x4321\n");
    EXPECT_EQ(sw->key(), 0x4321);
    sw->write(reg::AuthKey, 0xABCD, 0);
    EXPECT_EQ(sw->key(), 0xABCD);
}

} // namespace
