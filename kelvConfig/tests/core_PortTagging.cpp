// Port tagging on a fake switch: the list's reads and rows under port maps
// and port counts, its two failure rules, one row read again, what the tag
// dialog shows, and the two mode bits it writes for chip ports 0, 1, 24, 25.
#include "core/switch/PortMap.h"
#include "core/vlan/PortTagging.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kMac = testMac("02:00:00:00:50:05");

QString hex(int value) { return QString::asprintf("0x%04X", unsigned(value)); }

class PortTagging : public ::testing::Test {
protected:
    void SetUp() override {
        sw.setReg(0x0319, 0x000E);     // chip port 0: all frames, 1: don't touch
        sw.setReg(0x031B, 0x4000);     // chip port 23: high priority only
        sw.setReg(0x031C, 0x000B);     // chip port 24: don't touch, 25: all frames
        sw.setReg(0x030C, 0x1F01);     // PVIDs of chip ports 0 and 1: entries 1 and 31
        sw.setReg(0x0318, 0x0300);     // of chip ports 24 and 25: 0 and 3
        sw.setReg(0x031F + 3, 0x0064); // entry 1: VLAN ID 100
        sw.setReg(0x031F + 9, 0xF00A); // entry 3: VLAN ID 10 (bits 0-11)
    }
    QStringList rowTexts(const PortTagReading &reading) const {
        QStringList rows;
        for (int u = 0; u < reading.value.size(); ++u)
            rows << portTagRowTexts(u, reading.value[u]).join('|');
        return rows;
    }

    ProgramStateGuard state;
    FakeNetwork network;
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kMac, 0x1234});
};

TEST_F(PortTagging, TheListReadsModesThenEachPvidPairWithItsVlanIds) {
    const PortTagReading reading = readPortTags(*registers, 0, 26);
    ASSERT_TRUE(reading.ok());
    QStringList expected{"read 0x0319 -> 0x000E", "read 0x031A -> 0x0000", "read 0x031B -> 0x4000",
                         "read 0x031C -> 0x000B", "read 0x030C -> 0x1F01", "read 0x0322 -> 0x0064",
                         "read 0x037C -> 0x0000"};
    for (int k = 1; k < 12; ++k)
        expected << "read " + hex(0x030C + k) + " -> 0x0000"
                 << "read 0x031F -> 0x0000"
                 << "read 0x031F -> 0x0000";
    expected << "read 0x0318 -> 0x0300"
             << "read 0x031F -> 0x0000"
             << "read 0x0328 -> 0xF00A";
    EXPECT_EQ(network.log(), expected);

    const QStringList rows = rowTexts(reading);
    ASSERT_EQ(rows.size(), 26);
    EXPECT_EQ(rows[0], "1|Insert tag (all frame)|Vlan1|100");
    EXPECT_EQ(rows[1], "2|Don't touch|Vlan31|0");
    EXPECT_EQ(rows[2], "3|remove tag|Vlan0|0");
    EXPECT_EQ(rows[23], "24|Insert tag (high priority only)|Vlan0|0");
    EXPECT_EQ(rows[24], "25|Don't touch|Vlan0|0");
    EXPECT_EQ(rows[25], "26|Insert tag (all frame)|Vlan3|10");
}

TEST_F(PortTagging, RowsFollowThePortMapAndThePortCount) {
    // Neighbours swapped on a 24-port switch: row 1 is chip port 1, row 2 chip port 0.
    sw.failOn(RegisterOp::Read, 0x031C); // only G1 and G2, which a 24-port switch does not list
    const PortTagReading reading = readPortTags(*registers, 1, 24);
    ASSERT_TRUE(reading.ok());
    const QStringList rows = rowTexts(reading);
    ASSERT_EQ(rows.size(), 24);
    EXPECT_EQ(rows[0], "1|Don't touch|Vlan31|0");
    EXPECT_EQ(rows[1], "2|Insert tag (all frame)|Vlan1|100");
    EXPECT_EQ(rows[22], "23|Insert tag (high priority only)|Vlan0|0");
    for (const QString &line : network.log())
        EXPECT_FALSE(line.startsWith("read 0x0318")) << "no PVIDs of G1 and G2 on 24 ports";
}

TEST_F(PortTagging, FailuresWhileFillingTheList) {
    struct Case {
        const char *name;
        int reg;
    };
    const Case cases[] = {
        {"a mode register of chip ports 0-23", 0x031A},
        {"the mode register of G1 and G2", 0x031C},
        {"a PVID register", 0x0312},
        {"a VLAN ID", 0x0328},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sw.failOn(RegisterOp::Read, c.reg);
        const PortTagReading reading = readPortTags(*registers, 0, 26);
        ASSERT_TRUE(reading.error.has_value());
        EXPECT_EQ(reading.error->reg, c.reg);
        EXPECT_TRUE(reading.value.isEmpty()) << "no rows";
    }
}

TEST_F(PortTagging, OneRowReadAgainAfterTheDialog) {
    const RegisterResult<PortTag> g2 = readPortTag(*registers, 25);
    ASSERT_TRUE(g2);
    EXPECT_EQ(*g2, (PortTag{2, 3, 10}));
    EXPECT_EQ(network.log(), (QStringList{"read 0x031C -> 0x000B", "read 0x0318 -> 0x0300", "read 0x0328 -> 0xF00A"}));

    for (int reg : {0x0319, 0x030C, 0x0322}) { // mode, PVID, VLAN ID of its entry
        sw.failOn(RegisterOp::Read, reg);
        const RegisterResult<PortTag> failed = readPortTag(*registers, 0);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().reg, reg);
    }
}

TEST_F(PortTagging, TheDialogShowsTheModeAndTheWholePvidByte) {
    sw.setReg(0x030C, 0xE5F1); // bytes beyond the five PVID bits
    EXPECT_EQ(readTagDialogValues(*registers, 0), (TagDialogValues{2, 0xF1}));
    EXPECT_EQ(readTagDialogValues(*registers, 1), (TagDialogValues{3, 0xE5}));
    sw.failOn(RegisterOp::Read, 0x031C);
    sw.failOn(RegisterOp::Read, 0x0318);
    EXPECT_EQ(readTagDialogValues(*registers, 24), (TagDialogValues{std::nullopt, std::nullopt}));
}

TEST_F(PortTagging, OkWritesTheTwoBitsOfTheChipPortOfTheRow) {
    struct Case {
        int variant;
        int userPort;
        int mode;
        int reg;
        int before;
        int written;
    };
    const Case cases[] = {
        {0, 0, 3, 0x0319, 0xFFF0, 0xFFF3},  // chip port 0: bits 0-1
        {0, 1, 1, 0x0319, 0xFFFF, 0xFFF7},  // chip port 1: bits 2-3
        {1, 0, 2, 0x0319, 0x0001, 0x0009},  // row 1 is chip port 1 when neighbours are swapped
        {1, 1, 0, 0x0319, 0x000F, 0x000C},  // row 2 is chip port 0
        {0, 24, 1, 0x031C, 0xFFFF, 0xFFFD}, // G1: bits 0-1
        {1, 25, 3, 0x031C, 0x8001, 0x800D}, // G2: bits 2-3, whatever the map
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " row " << c.userPort + 1);
        network.clearLog();
        sw.setReg(c.reg, c.before);
        ASSERT_TRUE(writeTagMode(*registers, PortMap::userToChip(c.variant, c.userPort), c.mode));
        EXPECT_EQ(network.log(), (QStringList{"read " + hex(c.reg) + " -> " + hex(c.before),
                                              "write " + hex(c.reg) + " = " + hex(c.written)}));
    }
    // A mode that is none of the four: nothing.
    network.clearLog();
    for (int mode : {-1, 4})
        EXPECT_TRUE(writeTagMode(*registers, 0, mode));
    EXPECT_TRUE(network.log().isEmpty());
}

} // namespace
