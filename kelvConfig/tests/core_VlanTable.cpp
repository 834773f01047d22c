// The VLAN table on a fake switch: the list refresh with and without the
// first-time set-up and under boundaries 0 and 30, the rows' texts under port
// maps and port counts, Add's free-entry search, Delete, and the Config Vlan
// dialog's reading, checks and writes, each with the whole register log.
#include "core/vlan/VlanTable.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kMac = testMac("02:00:00:00:50:02");

QString hex(int value) { return QString::asprintf("0x%04X", unsigned(value)); }

class VlanTableTest : public ::testing::Test {
protected:
    // A user entry: member registers and VLAN ID.
    void setEntry(int e, int low, int high, int id) {
        sw.setReg(0x031D + 3 * e, low);
        sw.setReg(0x031E + 3 * e, high);
        sw.setReg(0x031F + 3 * e, id);
    }
    // The reads a refresh makes of entries first..last, with the values set.
    QStringList entryReads(int first, int last) const {
        QStringList log;
        for (int e = first; e <= last; ++e) {
            const int low = 0x031D + 3 * e;
            log << "read " + hex(low) + " -> " + hex(sw.reg(low))
                << "read " + hex(low + 1) + " -> " + hex(sw.reg(low + 1));
            if (sw.reg(low) != 0 || (sw.reg(low + 1) & 0x3FF) != 0)
                log << "read " + hex(low + 2) + " -> " + hex(sw.reg(low + 2));
        }
        return log;
    }

    ProgramStateGuard state;
    FakeNetwork network;
    FakeClock clock{&network};
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kMac, 0x1234});
    std::atomic<bool> noStop{false};
};

TEST_F(VlanTableTest, RefreshListsTheUserEntriesInUpToTheBoundary) {
    struct Case {
        const char *name;
        int system;
        QList<int> listed;
        int lastRead;
    };
    const Case cases[] = {
        {"boundary 0: entries 1-31", 0x0042, {2, 5, 30, 31}, 31},
        {"boundary 30: entries 1-30", 0x1E42, {2, 5, 30}, 30},
        {"the controller bit alone keeps the table as it is", 0x0002, {2, 5, 30, 31}, 31},
        {"the set-up bit alone too", 0x0040, {2, 5, 30, 31}, 31},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        network.clearLog();
        sw.setReg(0x0006, c.system);
        setEntry(2, 0x0007, 0x0000, 0x0000);
        setEntry(5, 0x0000, 0x0300, 0x0064);
        setEntry(9, 0x0000, 0xFC00, 0x0012); // no chip port: not in use
        setEntry(30, 0x8000, 0x0000, 0x1FFF);
        setEntry(31, 0x0001, 0x0000, 0x0000);
        const VlanListReading reading = readVlanList(*registers, noStop);
        ASSERT_TRUE(reading.ok());
        QList<int> listed;
        for (const VlanEntry &entry : reading.value)
            listed << entry.number;
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(reading.value[1], (VlanEntry{5, 0x3000000, 100}));
        EXPECT_EQ(reading.value[2].vlanId, 0xFFF) << "bits 0-11 only";
        EXPECT_EQ(network.log(), QStringList{"read 0x0006 -> " + hex(c.system)} + entryReads(1, c.lastRead));
    }
}

TEST_F(VlanTableTest, AnUntouchedTableIsSetUpOnceAndListedEmpty) {
    sw.setReg(0x0006, 0x1E81); // boundary 30, no controller, not set up; bits 0 and 7 are others'
    setEntry(0, 0xABCD, 0x0123, 0x0000);
    setEntry(4, 0x00FF, 0x0000, 0x0000);
    sw.setReg(0x030C, 0x0101);

    const VlanListReading reading = readVlanList(*registers, noStop);
    ASSERT_TRUE(reading.ok());
    EXPECT_TRUE(reading.value.isEmpty());
    QStringList expected{"read 0x0006 -> 0x1E81", "write 0x0006 = 0x00C1"};
    for (int reg = 0x030C; reg <= 0x0318; ++reg)
        expected << "write " + hex(reg) + " = 0x0000";
    for (int reg = 0x031D + 3; reg <= 0x037C; ++reg)
        expected << "write " + hex(reg) + " = 0x0000";
    expected << entryReads(1, 31); // all of them, the boundary is gone
    EXPECT_EQ(network.log(), expected);
    EXPECT_EQ(sw.reg(0x031D), 0xABCD) << "entry 0 is not touched";
    EXPECT_EQ(sw.reg(0x031E), 0x0123);

    // Set up now: the next refresh only reads.
    network.clearLog();
    ASSERT_TRUE(readVlanList(*registers, noStop).ok());
    for (const QString &line : network.log())
        EXPECT_TRUE(line.startsWith("read")) << line.toStdString();
}

TEST_F(VlanTableTest, AReadingAsItIsOnlyReadsAnUntouchedTable) {
    sw.setReg(0x0006, 0x1E81); // boundary 30, not set up
    setEntry(4, 0x00FF, 0x0000, 0x0000);
    const VlanListReading reading = readVlanListAsItIs(*registers, noStop);
    ASSERT_TRUE(reading.ok());
    ASSERT_EQ(reading.value.size(), 1);
    EXPECT_EQ(reading.value[0], (VlanEntry{4, 0x00FF, 0}));
    EXPECT_EQ(network.log(), QStringList{"read 0x0006 -> 0x1E81"} + entryReads(1, 30));
}

TEST_F(VlanTableTest, AFailureEndsTheRefreshKeepingTheEntriesReadBefore) {
    struct Case {
        const char *name;
        RegisterOp op;
        int reg;
        QList<int> listed;
    };
    const Case cases[] = {
        {"the system register", RegisterOp::Read, 0x0006, {}},
        {"the set-up's first write", RegisterOp::Write, 0x0006, {}},
        {"a PVID write of the set-up", RegisterOp::Write, 0x0310, {}},
        {"a member register", RegisterOp::Read, 0x031E + 3 * 7, {3}},
        {"a VLAN ID", RegisterOp::Read, 0x031F + 3 * 7, {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool setUp = c.op == RegisterOp::Write;
        sw.setReg(0x0006, setUp ? 0x0000 : 0x0040);
        setEntry(3, 0x0001, 0x0000, 0x0000);
        setEntry(7, 0x0002, 0x0000, 0x0000);
        setEntry(8, 0x0004, 0x0000, 0x0000);
        sw.failOn(c.op, c.reg);
        network.clearLog();
        const VlanListReading reading = readVlanList(*registers, noStop);
        ASSERT_TRUE(reading.error);
        EXPECT_EQ(reading.error->reg, c.reg);
        EXPECT_EQ(reading.error->op, c.op);
        QList<int> listed;
        for (const VlanEntry &entry : reading.value)
            listed << entry.number;
        EXPECT_EQ(listed, c.listed);
        EXPECT_TRUE(network.log().last().endsWith("failed")) << "nothing after the failure";
    }
}

TEST_F(VlanTableTest, AStopRequestEndsTheRefreshBetweenEntries) {
    sw.setReg(0x0006, 0x0040);
    std::atomic<bool> stop{false};
    network.afterRead = [&](int reg) {
        if (reg == 0x031E + 3 * 2)
            stop = true;
    };
    readVlanList(*registers, stop);
    EXPECT_EQ(network.log().last(), "read 0x0324 -> 0x0000");
}

TEST_F(VlanTableTest, RowTextsFollowThePortMapAndThePortCount) {
    struct Case {
        const char *name;
        VlanEntry entry;
        int variant;
        int portCount;
        QStringList texts;
    };
    const Case cases[] = {
        {"port-based, ports 1-3 and G2", {4, 0x2000007, 0}, 0, 26, {"Vlan4", "Port Base Vlan", "NA", "1,2,3,G2"}},
        {"tag-based", {12, 0x1000000, 4095}, 0, 26, {"Vlan12", "Tag Base Vlan", "4095", "G1"}},
        {"neighbours swapped: chip port 0 is port 2", {1, 0x0001, 0}, 1, 24, {"Vlan1", "Port Base Vlan", "NA", "2"}},
        {"even chip ports first: chip port 1 is port 13",
         {1, 0x0003, 7},
         2,
         26,
         {"Vlan1", "Tag Base Vlan", "7", "1,13"}},
        {"24 ports never show G1 and G2", {2, 0x3800000, 0}, 0, 24, {"Vlan2", "Port Base Vlan", "NA", "24"}},
        {"no ports before the layout is read", {2, 0x0001, 0}, 0, 0, {"Vlan2", "Port Base Vlan", "NA", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vlanRowTexts(c.entry, c.variant, c.portCount), c.texts);
    }
    EXPECT_EQ(vlanEntryOfText("Vlan17"), 17);
    EXPECT_EQ(vlanEntryOfText("Vlan3"), 3);
    EXPECT_EQ(vlanEntryOfText("Vlan"), std::nullopt);
    EXPECT_EQ(vlanEntryOfText("3"), std::nullopt);
}

TEST_F(VlanTableTest, AddFindsTheFirstEntryWithBothMemberRegistersClear) {
    setEntry(1, 0x0001, 0x0000, 0x0000);
    setEntry(2, 0x0000, 0x0001, 0x0000);
    setEntry(3, 0x0000, 0xFC00, 0x0064); // bits of no port and a VLAN ID: free
    const auto found = findFreeVlanEntry(*registers, clock);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, 3);
    EXPECT_EQ(network.log(), (QStringList{"read 0x0320 -> 0x0001", "read 0x0323 -> 0x0000", "read 0x0324 -> 0x0001",
                                          "read 0x0326 -> 0x0000", "read 0x0327 -> 0xFC00"}));
    EXPECT_EQ(clock.yields(), 2) << "the window is painted between entries";

    // A full table: nothing; a failed read: the error.
    for (int e = 1; e <= 31; ++e)
        setEntry(e, 0x0000, 0x0200, 0);
    const auto full = findFreeVlanEntry(*registers, clock);
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, std::nullopt);
    sw.failOn(RegisterOp::Read, 0x0327);
    const auto failed = findFreeVlanEntry(*registers, clock);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().reg, 0x0327);
}

TEST_F(VlanTableTest, DeleteClearsTheEntryInOrderAndStopsAtAFailedWrite) {
    setEntry(6, 0x00FF, 0x0001, 0x0010);
    ASSERT_TRUE(clearVlanEntry(*registers, 6));
    EXPECT_EQ(network.log(), (QStringList{"write 0x032F = 0x0000", "write 0x0330 = 0x0000", "write 0x0331 = 0x0000"}));

    network.clearLog();
    sw.failOn(RegisterOp::Write, 0x0330);
    const RegisterStatus failed = clearVlanEntry(*registers, 6);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (RegisterError{RegisterOp::Write, 0x0330, 0, kMac}));
    EXPECT_EQ(network.log(), (QStringList{"write 0x032F = 0x0000", "write 0x0330 = 0x0000 failed"}));
}

TEST_F(VlanTableTest, TheDialogShowsTheEntryUnderThePortMapUntilAReadFails) {
    struct Case {
        const char *name;
        int variant;
        int portCount;
        std::optional<int> failingReg;
        PortSet members;
        std::optional<int> vlanId;
    };
    // Chip ports 0, 1, 17 and 24; VLAN ID 0x7064 (bits 0-11: 100).
    const Case cases[] = {
        {"identity, 26 ports", 0, 26, {}, {0, 1, 17, 24}, 100},
        {"neighbours swapped, 24 ports: no G1", 1, 24, {}, {1, 0, 16}, 100},
        {"even first", 2, 26, {}, {0, 12, 20, 24}, 100},
        {"the high register fails: the low ports stay", 0, 26, 0x0333, {0, 1}, std::nullopt},
        {"the VLAN ID fails", 0, 26, 0x0334, {0, 1, 17, 24}, std::nullopt},
        {"the low register fails: nothing", 0, 26, 0x0332, {}, std::nullopt},
    };
    setEntry(7, 0x0003, 0x0102, 0x7064);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failingReg)
            sw.failOn(RegisterOp::Read, *c.failingReg);
        const RegisterReading<VlanEntryShown> shown = readVlanEntryShown(*registers, 7, c.variant, c.portCount);
        EXPECT_EQ(shown.value.members, c.members);
        EXPECT_EQ(shown.value.vlanId, c.vlanId);
        EXPECT_EQ(shown.error.has_value(), c.failingReg.has_value());
    }
}

TEST_F(VlanTableTest, OkWritesTheVlanIdThenBothMemberRegisters) {
    struct Case {
        const char *name;
        VlanEntryChange change;
        QStringList log;
    };
    const Case cases[] = {
        {"identity: ports 1, 17 and G2",
         {8, {0, 16, 25}, 0, 0, 26},
         {"write 0x0337 = 0x0000", "write 0x0335 = 0x0001", "write 0x0336 = 0x0201"}},
        {"neighbours swapped: port 1 is chip port 1",
         {8, {0, 15}, 4000, 1, 26},
         {"write 0x0337 = 0x0FA0", "write 0x0335 = 0x4002", "write 0x0336 = 0x0000"}},
        {"24 ports: G1 and G2 are not written",
         {31, {23, 24, 25}, 1, 0, 24},
         {"write 0x037C = 0x0001", "write 0x037A = 0x0000", "write 0x037B = 0x0080"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        network.clearLog();
        ASSERT_TRUE(writeVlanEntry(*registers, c.change));
        EXPECT_EQ(network.log(), c.log);
    }
    network.clearLog();
    sw.failOn(RegisterOp::Write, 0x0335);
    const RegisterStatus failed = writeVlanEntry(*registers, {8, {0}, 0, 0, 26});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (RegisterError{RegisterOp::Write, 0x0335, 0x0001, kMac}));
    EXPECT_EQ(network.log(), (QStringList{"write 0x0337 = 0x0000", "write 0x0335 = 0x0001 failed"}));
}

TEST(VlanEntryChecks, TheVlanIdOfATagBasedVlanIsOneTo4095) {
    struct Case {
        bool tagBased;
        const char *text;
        std::optional<int> id;
    };
    const Case cases[] = {
        {false, "", 0},       {false, "abc", 0},  {false, "5000", 0}, {true, "1", 1},
        {true, "4095", 4095}, {true, " 42 ", 42}, {true, "0", {}},    {true, "4096", {}},
        {true, "-1", {}},     {true, "", {}},     {true, "12a", {}},  {true, "99999999999999999999", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tagBased ? "tag " : "port ") << c.text);
        EXPECT_EQ(chosenVlanId(c.tagBased, QString::fromLatin1(c.text)), c.id);
    }
    EXPECT_EQ(emptyPortListText(), "port list can't be empty");
    EXPECT_EQ(badVlanIdText(), "Please enter a vlan id 1~4095");
    EXPECT_EQ(firstPorts(24), PortSet::allPorts(24));
    EXPECT_EQ(firstPorts(26), PortSet::allPorts(26));
    EXPECT_TRUE(firstPorts(0).isEmpty());
}

} // namespace
