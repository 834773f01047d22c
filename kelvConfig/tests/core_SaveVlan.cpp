// Save Vlan: the plan as a table of tables (nested entries, shared overlap
// entries, tag-based members, the default entry, collisions, the boundary),
// the exact writes of two plans, and the whole read-plan-write run on a fake
// switch with a failure at a chosen operation.
#include "core/vlan/SaveVlan.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <utility>

namespace {

// Pins down how overlapping port VLANs become register writes, first as pure planning and then as
// a run against a simulated switch. Small builders turn port numbers into bit sets, so inputs and
// expected plans are written in the same form. The plan's writes are rendered as text, and the run
// test reuses that text to predict the switch's operation log. The run tests share a fixture with
// two overlapping entries; they set registers or arm a failure, call the code, then compare log,
// registers and result.
const MacAddress kMac = testMac("02:00:00:00:50:01");

// Chip bits of ports as numbered on a switch with the identity port map:
// 1..24, 25 = G1, 26 = G2.
int ports(std::initializer_list<int> numbers) {
    // Port n takes bit n - 1, so ports({25, 26}) is 0x03000000. Numbers start at 1, because 0
    // would shift by -1, which is undefined.
    int bits = 0;
    for (int n : numbers)
        bits |= 1 << (n - 1);
    return bits;
}
int portRange(int first, int last) {
    // Both ends are included: portRange(12, 24) sets bits 11 to 23, which is 0xFFF800. With first
    // above last the set is empty.
    int bits = 0;
    for (int n = first; n <= last; ++n)
        bits |= 1 << (n - 1);
    return bits;
}
constexpr int kAllPorts = (1 << 26) - 1;

// One table entry of a case. Without a third value the entry is port-based; a nonzero vlanId makes
// it tag-based and takes it out of the PVID and overlap rules.
struct Entry {
    int number;
    int members;
    int vlanId = 0;
};

SaveVlanInput input(int boundary, std::initializer_list<Entry> entries) {
    SaveVlanInput in;
    // Boundary 0 stands for a table without overlap entries, where numbers up to 31 belong to the
    // user. Entry numbers index the arrays directly, so a number named twice keeps its later
    // values.
    in.boundary = boundary;
    for (const Entry &e : entries) {
        in.members[size_t(e.number)] = e.members;
        in.vlanIds[size_t(e.number)] = e.vlanId;
    }
    return in;
}

// PVIDs by chip port from (ports, PVID) pieces; unnamed ports have PVID 0.
std::array<int, 26> pvids(std::initializer_list<std::pair<int, int>> pieces) {
    // Starts from zeros, which is what ports without a piece rely on. If two pieces name the same
    // port, the later one wins.
    std::array<int, 26> out{};
    for (const auto &[members, pvid] : pieces)
        for (int c = 0; c < 26; ++c)
            if ((members >> c) & 1)
                out[size_t(c)] = pvid;
    return out;
}

std::string text(const std::array<int, 26> &values) {
    std::string out;
    for (int v : values)
        out += std::to_string(v) + " ";
    return out;
}

TEST(SaveVlanPlan, ComputesPvidsOverlapAndDefaultEntries) {
    struct Case {
        const char *name;
        SaveVlanInput in;
        QList<int> dropped;
        // A port in more than one kept port-based entry needs an entry with the members of all of
        // them; ports that need the same union share it.
        QList<OverlapEntry> overlaps;
        std::array<int, 26> pvids;
        int defaultMembers;
        // The highest number left to user entries: 31 minus the count of overlap entries, so two
        // of them give 29. Without overlap entries it is 0, not 31.
        int boundary;
        // User entries whose number an overlap entry needs. One is enough to refuse the plan.
        QList<int> collisions;
    };
    // In the first case port 12 is in both sets, so it gets PVID 31, while ports 11 and 13 keep
    // PVIDs 1 and 2. User number 31 is an exception to dropping: entry 3 with port 7 survives
    // inside entry 31 with ports 7 and 8, and of two equal sets in entries 1 and 31 it is 31 that
    // goes. User entries above the new boundary give no PVID, which is why port 8 expects 0 there.
    const Case cases[] = {
        {"the worked example: ports 1-12 and 12-24 share port 12",
         input(0, {{1, portRange(1, 12)}, {2, portRange(12, 24)}}),
         {},
         {{31, portRange(1, 24)}},
         pvids({{portRange(1, 11), 1}, {ports({12}), 31}, {portRange(13, 24), 2}}),
         ports({25, 26}),
         30,
         {}},
        {"of two equal port-based sets the lower entry is dropped",
         input(0, {{1, ports({1, 2, 3})}, {2, ports({1, 2, 3})}}),
         {1},
         {},
         pvids({{ports({1, 2, 3}), 2}}),
         kAllPorts & ~ports({1, 2, 3}),
         0,
         {}},
        {"a set inside another is dropped",
         input(0, {{1, ports({1, 2})}, {4, ports({1, 2, 3})}}),
         {1},
         {},
         pvids({{ports({1, 2, 3}), 4}}),
         kAllPorts & ~ports({1, 2, 3}),
         0,
         {}},
        {"two ports in the same two VLANs share one overlap entry",
         input(0, {{1, ports({1, 2, 3})}, {2, ports({2, 3, 4})}}),
         {},
         {{31, ports({1, 2, 3, 4})}},
         pvids({{ports({1}), 1}, {ports({2, 3}), 31}, {ports({4}), 2}}),
         kAllPorts & ~ports({1, 2, 3, 4}),
         30,
         {}},
        {"different unions get overlap entries numbered down from 31",
         input(0, {{1, ports({1, 2})}, {2, ports({2, 3})}, {3, ports({3, 4})}}),
         {},
         {{31, ports({1, 2, 3})}, {30, ports({2, 3, 4})}},
         pvids({{ports({1}), 1}, {ports({2}), 31}, {ports({3}), 30}, {ports({4}), 3}}),
         kAllPorts & ~ports({1, 2, 3, 4}),
         29,
         {}},
        {"tag-based members are in no default entry and get no PVID",
         input(0, {{1, ports({5, 6}), 100}, {2, ports({1, 2})}, {3, ports({2, 5}), 200}}),
         {},
         {},
         pvids({{ports({1, 2}), 2}}),
         kAllPorts & ~ports({1, 2, 5, 6}),
         0,
         {}},
        {"a tag-based VLAN does not hold a port-based one inside it",
         input(0, {{1, ports({1, 2})}, {2, ports({1, 2, 3}), 7}}),
         {},
         {},
         pvids({{ports({1, 2}), 1}}),
         kAllPorts & ~ports({1, 2, 3}),
         0,
         {}},
        {"a 24-port table: chip ports 24 and 25 fall into the default entry",
         input(0, {{1, portRange(1, 24)}}),
         {},
         {},
         pvids({{portRange(1, 24), 1}}),
         ports({25, 26}),
         0,
         {}},
        {"ports only in the last user entry are not in the default entry",
         input(0, {{1, ports({1, 2})}, {31, ports({3, 4})}}),
         {},
         {},
         pvids({{ports({1, 2}), 1}, {ports({3, 4}), 31}}),
         kAllPorts & ~ports({1, 2, 3, 4}),
         0,
         {}},
        {"the last user entry under a boundary counts in the union too",
         input(30, {{1, ports({1, 2})}, {30, ports({5})}}),
         {},
         {},
         pvids({{ports({1, 2}), 1}, {ports({5}), 30}}),
         kAllPorts & ~ports({1, 2, 5}),
         0,
         {}},
        {"a set inside the last user entry is kept, and its overlap entry takes that entry",
         input(0, {{3, ports({7})}, {31, ports({7, 8})}}),
         {},
         {{31, ports({7, 8})}},
         pvids({{ports({7}), 31}}),
         kAllPorts & ~ports({7, 8}),
         30,
         {31}},
        {"the user entry at the new boundary still gives its ports their PVID",
         input(0, {{1, ports({1, 2})}, {2, ports({2, 3})}, {30, ports({5, 6})}}),
         {},
         {{31, ports({1, 2, 3})}},
         pvids({{ports({1}), 1}, {ports({2}), 31}, {ports({3}), 2}, {ports({5, 6}), 30}}),
         kAllPorts & ~ports({1, 2, 3, 5, 6}),
         30,
         {}},
        {"a user entry at the boundary that the next overlap entry needs is a collision",
         input(0, {{1, ports({1, 2})}, {2, ports({2, 3})}, {30, ports({3, 7})}}),
         {},
         {{31, ports({1, 2, 3})}, {30, ports({2, 3, 7})}},
         pvids({{ports({1}), 1}, {ports({2}), 31}, {ports({3}), 30}}),
         kAllPorts & ~ports({1, 2, 3, 7}),
         29,
         {30}},
        {"an overlap entry that would take a user VLAN is a collision",
         input(0, {{1, ports({1, 2})}, {2, ports({2, 3})}, {31, ports({10})}}),
         {},
         {{31, ports({1, 2, 3})}},
         pvids({{ports({1}), 1}, {ports({2}), 31}, {ports({3}), 2}}),
         kAllPorts & ~ports({1, 2, 3, 10}),
         30,
         {31}},
        {"every colliding entry is named, in the order they are needed",
         input(0, {{1, ports({1, 2})}, {2, ports({2, 3})}, {3, ports({3, 4})}, {30, ports({9})}, {31, ports({10})}}),
         {},
         {{31, ports({1, 2, 3})}, {30, ports({2, 3, 4})}},
         pvids({{ports({1}), 1}, {ports({2}), 31}, {ports({3}), 30}, {ports({4}), 3}}),
         kAllPorts & ~ports({1, 2, 3, 4, 9, 10}),
         29,
         {31, 30}},
        {"a dropped entry still holds its VLAN in the switch",
         input(0, {{1, ports({1, 2})}, {2, ports({2, 3})}, {31, ports({1, 2})}}),
         {31},
         {{31, ports({1, 2, 3})}},
         pvids({{ports({1}), 1}, {ports({2}), 31}, {ports({3}), 2}}),
         kAllPorts & ~ports({1, 2, 3}),
         30,
         {31}},
        {"old overlap entries above the boundary are no user VLANs",
         input(29, {{1, ports({1, 2})}, {2, ports({2, 3})}}),
         {},
         {{31, ports({1, 2, 3})}},
         pvids({{ports({1}), 1}, {ports({2}), 31}, {ports({3}), 2}}),
         kAllPorts & ~ports({1, 2, 3}),
         30,
         {}},
        {"an empty table: every port in the default entry", input(0, {}), {}, {}, {}, kAllPorts, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SaveVlanPlan plan = planSaveVlan(c.in);
        EXPECT_EQ(plan.dropped, c.dropped);
        EXPECT_EQ(plan.overlaps, c.overlaps);
        EXPECT_EQ(text(plan.pvids), text(c.pvids));
        EXPECT_EQ(plan.defaultMembers, c.defaultMembers);
        EXPECT_EQ(plan.boundary, c.boundary);
        EXPECT_EQ(plan.collisions, c.collisions);
        // Refusal depends on collisions alone. PVIDs, overlaps and boundary of a refused plan are
        // still filled in, so the cases state them; its writes are what must be empty.
        EXPECT_EQ(plan.refused(), !c.collisions.isEmpty());
        if (plan.refused())
            EXPECT_TRUE(plan.writes.isEmpty()) << "a refused plan writes nothing";
        else
            EXPECT_FALSE(plan.writes.isEmpty());
    }
}

// Writes as text: "0x030C = 0x0101", "0x0006 bits 0x1F00 = 0x1E00".
QStringList writeTexts(const QList<VlanWrite> &writes) {
    QStringList out;
    // A whole-register write is told apart by its mask and printed without it. In a masked write
    // the value already stands in position: boundary 30 appears as 30 << 8 = 0x1E00.
    for (const VlanWrite &w : writes)
        out << (w.bits == VlanWrite::WholeRegister
                    ? QString::asprintf("0x%04X = 0x%04X", unsigned(w.reg), unsigned(w.value))
                    : QString::asprintf("0x%04X bits 0x%04X = 0x%04X", unsigned(w.reg), unsigned(w.bits),
                                        unsigned(w.value)));
    return out;
}

TEST(SaveVlanPlan, WritesOfTheWorkedExample) {
    const SaveVlanPlan plan = planSaveVlan(input(0, {{1, portRange(1, 12)}, {2, portRange(12, 24)}}));
    // A PVID register holds two ports, the odd one in the low byte: 0x0311 covers ports 11 and 12,
    // so PVIDs 1 and 31 give 0x1F01. Entry n starts at 0x031D + 3 * n, which puts entry 31 at
    // 0x037A, with ports 1-16 in its first register, 17-26 in the second and the VLAN ID in the
    // third.
    EXPECT_EQ(
        writeTexts(plan.writes),
        (QStringList{// PVIDs: ports 1-11 entry 1, port 12 entry 31, ports 13-24 entry 2, G1 and G2 entry 0
                     "0x030C = 0x0101", "0x030D = 0x0101", "0x030E = 0x0101", "0x030F = 0x0101", "0x0310 = 0x0101",
                     "0x0311 = 0x1F01", "0x0312 = 0x0202", "0x0313 = 0x0202", "0x0314 = 0x0202", "0x0315 = 0x0202",
                     "0x0316 = 0x0202", "0x0317 = 0x0202", "0x0318 = 0x0000",
                     // overlap entry 31 = ports 1-24
                     "0x037A = 0xFFFF", "0x037B = 0x00FF", "0x037C = 0x0000",
                     // boundary 30
                     "0x0006 bits 0x1F00 = 0x1E00",
                     // default entry 0 = G1, G2
                     "0x031D = 0x0000", "0x031E = 0x0300", "0x031F = 0x0000"}));
}

TEST(SaveVlanPlan, WithoutOverlapEntriesTheOldOnesAreClearedAndTheBoundaryReset) {
    const SaveVlanPlan plan = planSaveVlan(input(30, {{1, ports({1, 2})}}));
    EXPECT_EQ(plan.boundary, 0);
    QStringList expected{"0x037A = 0x0000", "0x037B = 0x0000", "0x037C = 0x0000"}; // old overlap entry 31
    expected << "0x030C = 0x0101";
    // The twelve PVID registers without a VLAN port are expected as zero too, so values left from
    // an earlier plan are overwritten.
    for (int reg = 0x030D; reg <= 0x0318; ++reg)
        expected << QString::asprintf("0x%04X = 0x0000", unsigned(reg));
    // The boundary is written although it is 0, because the table had 30 before. In the default
    // entry 0xFFFC leaves out ports 1 and 2, and 0x03FF holds ports 17 to 26.
    expected << "0x0006 bits 0x1F00 = 0x0000"
             << "0x031D = 0xFFFC"
             << "0x031E = 0x03FF"
             << "0x031F = 0x0000";
    EXPECT_EQ(writeTexts(plan.writes), expected);

    // A table that never had a boundary leaves the system register alone.
    for (const QString &write : writeTexts(planSaveVlan(input(0, {{1, ports({1, 2})}})).writes))
        EXPECT_FALSE(write.startsWith("0x0006")) << write.toStdString();
}

// The worked example on a fake switch, whose system register also holds the
// controller bit and a pending save request that the boundary write keeps.
class SaveVlanRun : public ::testing::Test {
protected:
    void SetUp() override {
        // 0x0046 has no bits within 0x1F00, so the boundary starts at 0 and entry 31 counts as a
        // user entry.
        sw.setReg(0x0006, 0x0046);
        sw.setReg(0x031D + 3, 0x0FFF); // entry 1: ports 1-12
        sw.setReg(0x031D + 6, 0xF800); // entry 2: ports 12-24
        sw.setReg(0x031E + 6, 0x00FF);
    }

    // Every read Save Vlan makes of this table: the system register, both
    // member registers of each user entry, the VLAN ID of entries 1 and 2.
    QStringList reads() const {
        // Member values are taken from the switch at the time of the call, so this list must be
        // built before a save: the save fills entry 31 and would change the expected text.
        QStringList log{"read 0x0006 -> 0x0046"};
        for (int e = 1; e <= 31; ++e) {
            const int low = 0x031D + 3 * e;
            log << QString::asprintf("read 0x%04X -> 0x%04X", unsigned(low), unsigned(sw.reg(low)))
                << QString::asprintf("read 0x%04X -> 0x%04X", unsigned(low + 1), unsigned(sw.reg(low + 1)));
            // The other entries are empty here and cost two reads without a VLAN ID, which makes 1
            // + 31 * 2 + 2 = 65 reads.
            if (e <= 2)
                log << QString::asprintf("read 0x%04X -> 0x0000", unsigned(low + 2));
        }
        return log;
    }

    ProgramStateGuard state;
    FakeNetwork network;
    // sw and registers both come from network, so network has to be declared first: members are
    // built in this order and destroyed in reverse.
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kMac, 0x1234});
};

TEST_F(SaveVlanRun, ReadsPlansAndWritesInOrder) {
    const QStringList before = reads();
    const RegisterResult<SaveVlanPlan> saved = saveVlan(*registers);
    ASSERT_TRUE(saved);
    QStringList expected = before;
    // The expected log is derived from the returned plan, so this checks that the writes reach the
    // switch in plan order; the planner test pins their values. The boundary write becomes a read
    // and a write: 0x0046 with bits 0x1F00 replaced by 0x1E00 is 0x1E46.
    for (const QString &write : writeTexts(saved->writes)) {
        if (write.startsWith("0x0006"))
            expected << "read 0x0006 -> 0x0046"
                     << "write 0x0006 = 0x1E46";
        else
            expected << "write " + write;
    }
    EXPECT_EQ(network.log(), expected);
    // 13 PVID registers, 3 for overlap entry 31, 1 for the boundary and 3 for the default entry.
    EXPECT_EQ(saved->writes.size(), 20);
    EXPECT_EQ(sw.reg(0x0006), 0x1E46);
    EXPECT_EQ(sw.reg(0x0311), 0x1F01);
    EXPECT_EQ(sw.reg(0x031E), 0x0300);
    // The entries the user made are as they were.
    EXPECT_EQ(sw.reg(0x031D + 3), 0x0FFF);
    EXPECT_EQ(sw.reg(0x031D + 6), 0xF800);
}

TEST_F(SaveVlanRun, TheFirstFailedOperationEndsTheSaveAndIsItsResult) {
    struct Case {
        const char *name;
        RegisterOp op;
        int reg;
        // Which matching operation fails, counted from 1. Register 0x0006 is read once for the
        // input and again for the boundary write, so 2 hits the latter.
        int occurrence;
        RegisterError error;
        QString lastLogLine;
    };
    const Case cases[] = {
        {"the first read", RegisterOp::Read, 0x0006, 1, {RegisterOp::Read, 0x0006, 0, kMac}, "read 0x0006 failed"},
        {"a member read",
         RegisterOp::Read,
         0x031E + 6,
         1,
         {RegisterOp::Read, 0x031E + 6, 0, kMac},
         "read 0x0324 failed"},
        {"a PVID write",
         RegisterOp::Write,
         0x0311,
         1,
         {RegisterOp::Write, 0x0311, 0x1F01, kMac},
         "write 0x0311 = 0x1F01 failed"},
        {"the boundary's read", RegisterOp::Read, 0x0006, 2, {RegisterOp::Read, 0x0006, 0, kMac}, "read 0x0006 failed"},
        {"the default entry",
         RegisterOp::Write,
         0x031E,
         1,
         {RegisterOp::Write, 0x031E, 0x0300, kMac},
         "write 0x031E = 0x0300 failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sw.setReg(0x0006, 0x0046);
        // The cases share one switch. When the boundary's read fails, entry 31 is already written
        // but the boundary is still 0; without this reset the next case would take entry 31 for a
        // user VLAN, get a refused plan and never reach its write.
        sw.setReg(0x037A, 0); // an overlap entry an earlier case wrote
        sw.setReg(0x037B, 0);
        network.clearLog();
        sw.failOn(c.op, c.reg, c.occurrence);
        const RegisterResult<SaveVlanPlan> saved = saveVlan(*registers);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), c.error);
        EXPECT_EQ(network.log().last(), c.lastLogLine) << "nothing after the failure";
    }
}

TEST_F(SaveVlanRun, ACollisionIsRefusedBeforeAnythingIsWritten) {
    sw.setReg(0x031D + 3 * 31, 0x0200); // entry 31: port 10, where the overlap entry would go
    const RegisterResult<SaveVlanPlan> saved = saveVlan(*registers);
    // A refusal is not a register error: the result holds a plan, and a caller has to look at its
    // collisions to learn that nothing was saved.
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->collisions, QList<int>{31});
    for (const QString &line : network.log())
        EXPECT_TRUE(line.startsWith("read")) << line.toStdString();
    EXPECT_EQ(saveVlanCollisionText(saved->collisions),
              "Save Vlan needs Vlan31 for ports that are in more than one port base vlan, but it is in use. "
              "Nothing was saved: delete or move that vlan, then save again.");
    EXPECT_EQ(saveVlanCollisionText({31, 30}),
              "Save Vlan needs Vlan31, Vlan30 for ports that are in more than one port base vlan, but they are "
              "in use. Nothing was saved: delete or move those vlans, then save again.");
}

TEST_F(SaveVlanRun, UnderABoundaryOnlyTheUserEntriesAreRead) {
    sw.setReg(0x0006, 0x1E46);
    ASSERT_TRUE(readSaveVlanInput(*registers));
    QStringList readEntries;
    // Keeps 11 characters, the operation and the address, so the checks don't depend on values.
    // Entry 30 starts at 0x031D + 90 = 0x0377, entry 31 three registers later.
    for (const QString &line : network.log())
        readEntries << line.left(QStringLiteral("read 0x0000").size());
    EXPECT_FALSE(readEntries.contains("read 0x037A")) << "entry 31 is above the boundary";
    EXPECT_TRUE(readEntries.contains("read 0x0377")) << "entry 30 is a user entry";
}

} // namespace
