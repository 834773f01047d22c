// The "Vlan Config" and "Vlan Control" sections and the VLAN control
// options on a fake switch: the whole register log of a save and a load, the
// keys and their texts, present keys only, and failures.
#include "core/base/ProgramState.h"
#include "core/vlan/VlanConfigSection.h"
#include "core/vlan/VlanControl.h"
#include "core/vlan/VlanTable.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/SectionRun.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kMac = testMac("02:00:00:00:50:03");
const QString kVlan = QStringLiteral("Vlan Config");
const QString kControl = QStringLiteral("Vlan Control");

QString hex(int value) { return QString::asprintf("0x%04X", unsigned(value)); }

// The texts the sections report, as the GUI would show them.
struct ReportRecorder {
    QStringList texts;
    SectionErrorReporter previous =
        setSectionErrorReporter([this](const RegisterError &error, const RegisterMessageTable &messages) {
            const RegisterMessage message = registerMessage(error, messages);
            texts << message.caption + ": " + message.text;
        });
    ~ReportRecorder() { setSectionErrorReporter(previous); }
};

class VlanSections : public ::testing::Test {
protected:
    QString key(const QString &section, const QString &name) const {
        return file.readString(section, name, QStringLiteral("<absent>"));
    }

    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    FakeClock clock{&network};
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kMac, 0x1234});
    IniFile file{dir.file(QStringLiteral("switch.kcf"))};
    ReportRecorder reports;
};

TEST_F(VlanSections, SaveReadsEntriesTagsAndPvidsIntoUpperCaseKeys) {
    sw.setReg(0x031D, 0xfc00);      // entry 0
    sw.setReg(0x031E + 3, 0x03ff);  // entry 1, high
    sw.setReg(0x031F + 93, 0x0abc); // entry 31, VLAN ID
    sw.setReg(0x031C, 0x000e);
    sw.setReg(0x0318, 0x1f1e);
    sw.setReg(0x0006, 0x1E00); // the boundary is not part of the section
    saveSection(vlanConfigSection(), *registers, file, clock);

    QStringList expected;
    for (int e = 0; e < 32; ++e) {
        for (int reg : {0x031D + 3 * e, 0x031E + 3 * e, 0x031F + 3 * e})
            expected << "read " + hex(reg) + " -> " + hex(sw.reg(reg));
    }
    for (int reg = 0x0319; reg <= 0x031C; ++reg)
        expected << "read " + hex(reg) + " -> " + hex(sw.reg(reg));
    for (int reg = 0x030C; reg <= 0x0318; ++reg)
        expected << "read " + hex(reg) + " -> " + hex(sw.reg(reg));
    EXPECT_EQ(network.log(), expected);
    EXPECT_EQ(clock.yields(), 32 + 13) << "after each entry and each PVID register";

    EXPECT_EQ(key(kVlan, "PostList1_1"), "0xFC00");
    EXPECT_EQ(key(kVlan, "PostList2_1"), "0x0");
    EXPECT_EQ(key(kVlan, "PostList2_2"), "0x3FF");
    EXPECT_EQ(key(kVlan, "VlanId32"), "0xABC");
    EXPECT_EQ(key(kVlan, "PostList1_33"), "<absent>");
    EXPECT_EQ(key(kVlan, "PortTag3"), "0xE");
    EXPECT_EQ(key(kVlan, "PortVID12"), "0x1F1E");
    EXPECT_EQ(key(kVlan, "PortVID13"), "<absent>");
    EXPECT_TRUE(reports.texts.isEmpty());
}

TEST_F(VlanSections, AFailedReadEndsTheSaveKeepingTheKeysWrittenBefore) {
    sw.setReg(0x031D + 3, 0x0011);
    sw.failOn(RegisterOp::Read, 0x031F + 3); // entry 1's VLAN ID
    saveSection(vlanConfigSection(), *registers, file, clock);
    EXPECT_EQ(network.log().last(), "read 0x0322 failed");
    EXPECT_EQ(key(kVlan, "PostList2_2"), "0x0");
    EXPECT_EQ(key(kVlan, "VlanId2"), "<absent>");
    EXPECT_EQ(key(kVlan, "PostList1_3"), "<absent>");
    EXPECT_EQ(reports.texts, QStringList{"error: get register error"});
}

TEST_F(VlanSections, LoadWritesOnlyPresentKeysInTheirOrder) {
    DiscoveredSwitchCount = 0; // a load does not look at it
    file.writeStrings({{kVlan, "VlanId1", "0x0"},
                       {kVlan, "PostList1_1", "0x3FF"},
                       {kVlan, "PostList2_1", "0x300"},
                       {kVlan, "VlanId3", "0x64"}, // without its members
                       {kVlan, "PostList2_32", "0x1"},
                       {kVlan, "PostList1_32", "0xfffff"}, // the absent marker
                       {kVlan, "PortTag2", "0xAAAA"},
                       {kVlan, "PortVID0", "0x1F01"},
                       {kVlan, "PortVID12", "0x0"}});
    sw.setReg(0x0006, 0x1E01); // acknowledged, an old boundary, the table never set up here
    loadSection(vlanConfigSection(), *registers, file, clock);
    EXPECT_EQ(network.log(), (QStringList{"write 0x031D = 0x03FF", "write 0x031E = 0x0300", "write 0x031F = 0x0000",
                                          "write 0x0325 = 0x0064", "write 0x037B = 0x0001", "write 0x031B = 0xAAAA",
                                          "write 0x030C = 0x1F01", "write 0x0318 = 0x0000",
                                          // the loaded table counts as set up: bit 6, the rest kept
                                          "read 0x0006 -> 0x1E01", "write 0x0006 = 0x1E41"}));
    EXPECT_EQ(clock.yields(), 32 + 13);
    EXPECT_TRUE(reports.texts.isEmpty());

    // A file without the section writes nothing.
    network.clearLog();
    IniFile empty(dir.file(QStringLiteral("empty.kcf")));
    loadSection(vlanConfigSection(), *registers, empty, clock);
    EXPECT_TRUE(network.log().isEmpty());
}

TEST_F(VlanSections, AFailedWriteEndsTheLoad) {
    file.writeStrings({{kVlan, "PostList1_2", "0x1"}, {kVlan, "VlanId2", "0x5"}, {kVlan, "PortTag0", "0x3"}});
    sw.failOn(RegisterOp::Write, 0x0320);
    loadSection(vlanConfigSection(), *registers, file, clock);
    EXPECT_EQ(network.log(), QStringList{"write 0x0320 = 0x0001 failed"});
    EXPECT_EQ(reports.texts, QStringList{"error: Set register error"});
}

TEST_F(VlanSections, SavedFromOneSwitchLoadedIntoAnother) {
    for (int reg = 0x030C; reg <= 0x037C; ++reg)
        sw.setReg(reg, (reg * 7) & 0xFFFF);
    sw.setReg(0x030B, 0x1234); // VLAN control: not this section's
    saveSection(vlanConfigSection(), *registers, file, clock);
    const MacAddress other = testMac("02:00:00:00:50:04");
    FakeSwitch &target = network.add(other);
    loadSection(vlanConfigSection(), *network.registers({other, 0x1234}), file, clock);
    for (int reg = 0x030C; reg <= 0x037C; ++reg)
        EXPECT_EQ(target.reg(reg), sw.reg(reg)) << hex(reg).toStdString();
    EXPECT_EQ(target.reg(0x030B), 0);
    EXPECT_EQ(target.reg(0x0006), 0x0040) << "only the mark of a table set up here";
}

TEST_F(VlanSections, ALoadMarksTheTableAsSetUpOnlyWhereARefreshWouldClearIt) {
    file.writeStrings({{kVlan, "PostList1_2", "0x6"}});
    struct Case {
        const char *name;
        int system;
        QStringList systemAccess; // after the entry's write
    };
    const Case cases[] = {
        {"reset, no controller", 0x0000, {"read 0x0006 -> 0x0000", "write 0x0006 = 0x0040"}},
        {"other bits kept", 0x1F05, {"read 0x0006 -> 0x1F05", "write 0x0006 = 0x1F45"}},
        {"already set up", 0x0041, {"read 0x0006 -> 0x0041"}},
        {"with a controller", 0x0002, {"read 0x0006 -> 0x0002"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sw.setReg(0x0006, c.system);
        network.clearLog();
        loadSection(vlanConfigSection(), *registers, file, clock);
        EXPECT_EQ(network.log(), QStringList{"write 0x0320 = 0x0006"} + c.systemAccess);
    }
    EXPECT_TRUE(reports.texts.isEmpty());

    // A failed read of the system register is the load's failure.
    sw.setReg(0x0006, 0x0000);
    sw.failOn(RegisterOp::Read, 0x0006);
    network.clearLog();
    loadSection(vlanConfigSection(), *registers, file, clock);
    EXPECT_EQ(network.log(), (QStringList{"write 0x0320 = 0x0006", "read 0x0006 failed"}));
    EXPECT_EQ(reports.texts, QStringList{"error: get register error"});
}

TEST_F(VlanSections, ALoadedTableIsKeptByTheNextListRefresh) {
    file.writeStrings({{kVlan, "PostList1_2", "0x6"}, {kVlan, "VlanId2", "0x0"}, {kVlan, "PortVID0", "0x0101"}});
    sw.setReg(0x0006, 0x0000); // just reset
    loadSection(vlanConfigSection(), *registers, file, clock);
    const std::atomic<bool> stop{false};
    const VlanListReading list = readVlanList(*registers, stop);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list.value, (QList<VlanEntry>{{1, 0x0006, 0}}));
    EXPECT_EQ(sw.reg(0x030C), 0x0101);
}

TEST_F(VlanSections, ControlOptionsAreBitsZeroToSix) {
    EXPECT_EQ(VlanControlOptions::fromRegister(0x0000).on, (std::array<bool, 7>{}));
    EXPECT_EQ(VlanControlOptions::fromRegister(0x007F).on, (std::array<bool, 7>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(VlanControlOptions::fromRegister(0xFF21).on, (std::array<bool, 7>{1, 0, 0, 0, 0, 1, 0}));

    struct Case {
        int before;
        std::array<bool, 7> on;
        int written;
    };
    for (const Case &c : {Case{0x8000, {1, 1, 1, 1, 1, 1, 1}, 0x807F}, Case{0xFFFF, {}, 0xFF80},
                          Case{0x0000, {0, 1, 0, 0, 1, 0, 1}, 0x0052}}) {
        SCOPED_TRACE(c.before);
        network.clearLog();
        sw.setReg(0x030B, c.before);
        ASSERT_TRUE(updateVlanControl(*registers, {c.on}));
        EXPECT_EQ(network.log(), (QStringList{"read 0x030B -> " + hex(c.before), "write 0x030B = " + hex(c.written)}));
    }
    network.clearLog();
    sw.failOn(RegisterOp::Read, 0x030B);
    EXPECT_FALSE(updateVlanControl(*registers, {}));
    EXPECT_EQ(network.log(), QStringList{"read 0x030B failed"}) << "a failed read writes nothing";
}

TEST_F(VlanSections, ControlSectionKeepsTheWholeRegisterAndReportsAFailedLoad) {
    sw.setReg(0x030B, 0x80ab);
    saveSection(vlanControlSection(), *registers, file, clock);
    EXPECT_EQ(key(kControl, "value"), "0x80AB");

    const MacAddress other = testMac("02:00:00:00:50:04");
    FakeSwitch &target = network.add(other);
    target.setReg(0x030B, 0x0001);
    const auto targetRegisters = network.registers({other, 0x1234});
    loadSection(vlanControlSection(), *targetRegisters, file, clock);
    EXPECT_EQ(target.reg(0x030B), 0x80AB);

    // A failed read saves no key and is not told; a failed write is the
    // load's failure, so the load is not taken for done.
    IniFile second(dir.file(QStringLiteral("second.kcf")));
    sw.failOn(RegisterOp::Read, 0x030B);
    saveSection(vlanControlSection(), *registers, second, clock);
    EXPECT_EQ(second.readString(kControl, "value", "<absent>"), "<absent>");
    EXPECT_TRUE(reports.texts.isEmpty());
    target.failOn(RegisterOp::Write, 0x030B);
    loadSection(vlanControlSection(), *targetRegisters, file, clock);
    EXPECT_EQ(reports.texts, QStringList{"error: Set register error"});

    // Without the section the register is not touched.
    network.clearLog();
    loadSection(vlanControlSection(), *targetRegisters, second, clock);
    EXPECT_TRUE(network.log().isEmpty());
}

} // namespace
