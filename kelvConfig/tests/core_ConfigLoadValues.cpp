// A loaded file's values: what a key writes (absent, a number of up to 32
// bits, or nothing plus a note), and a whole load of all six
// sections whose keys that are not numbers keep their registers and are
// reported once, at the end, while every other key still applies.
#include "core/base/Clock.h"
#include "core/base/NumberText.h"
#include "core/base/ProgramState.h"
#include "core/program/ConfigFiles.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const MacAddress kMac = testMac("02:00:00:00:50:06");

struct UnreadableRecorder {
    QList<QPair<QString, QList<UnreadableValue>>> reports;
    UnreadableValueReporter previous =
        setUnreadableValueReporter([this](const QString &path, const QList<UnreadableValue> &values) {
            reports.append({path, values});
        });
    ~UnreadableRecorder() { setUnreadableValueReporter(previous); }
};

class ConfigLoadValues : public ::testing::Test {
protected:
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    FakeClock clock{&network};
    FakeSwitch &sw = network.add(kMac);
    IniFile file{dir.file(QStringLiteral("switch.kcf"))};
    UnreadableRecorder unreadable;
};

TEST_F(ConfigLoadValues, AKeyWritesAWholeNumberOfItsRegistersRange) {
    struct Case {
        const char *text; // nullptr: no key
        std::optional<int> value;
        bool noted;
    };
    const Case cases[] = {
        {nullptr, {}, false},
        {"0xfffff", {}, false},
        {"0x1F", 0x1F, false},
        {"0XAB", 0xAB, false},
        {"42", 42, false},
        {" 0x0 ", 0, false},
        {"0x10000", 0x10000, false},
        {"0xFFFFFFFF", -1, false},
        {"4294967295", -1, false},
        {"0x100000000", {}, true},
        {"-1", {}, true},
        {"", {}, true},
        {"0x1G", {}, true},
        {"12ab", {}, true},
        {"abc", {}, true},
        {"0x", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no key");
        unreadable.reports.clear();
        IniFile one(dir.file(QStringLiteral("one.kcf")));
        if (c.text)
            one.writeString("S", "k", c.text);
        else
            QFile::remove(one.path());
        EXPECT_EQ(readRegisterValue(one, "S", "k"), c.value);
        // Outside a whole load the note is reported at once.
        ASSERT_EQ(unreadable.reports.size(), c.noted ? 1 : 0);
        if (c.noted)
            EXPECT_EQ(unreadable.reports[0].second,
                      (QList<UnreadableValue>{{"S", "k", QString::fromLatin1(c.text).trimmed()}}));
    }
}

// The text a save writes for a value, in either case of digits, reads back
// as that value, up to the 32 bits a register holds.
TEST_F(ConfigLoadValues, AValueAsSavedReadsBackAsItself) {
    struct Case {
        int value;
        const char *upper;
        const char *lower;
    };
    const Case cases[] = {
        {0, "0x0", "0x0"},
        {0x9, "0x9", "0x9"},
        {0x1A, "0x1A", "0x1a"},
        {0xBEEF, "0xBEEF", "0xbeef"},
        {0x10000, "0x10000", "0x10000"},
        {0x7FFFFFFF, "0x7FFFFFFF", "0x7fffffff"},
        {int(0x80000000u), "0x80000000", "0x80000000"},
        {-1, "0xFFFFFFFF", "0xffffffff"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.upper);
        EXPECT_EQ(hexNumberText(c.value), QLatin1String(c.upper));
        EXPECT_EQ(hexNumberText(c.value, HexDigits::Lower), QLatin1String(c.lower));
        for (const HexDigits digits : {HexDigits::Upper, HexDigits::Lower}) {
            ASSERT_TRUE(file.writeString("S", "k", hexNumberText(c.value, digits)));
            EXPECT_EQ(readRegisterValue(file, "S", "k"), c.value);
        }
    }
    EXPECT_TRUE(unreadable.reports.isEmpty());
}

TEST_F(ConfigLoadValues, AWholeLoadSkipsValuesThatAreNoNumbersAndReportsThemOnce) {
    DiscoveredSwitchCount = 1;
    sw.setReg(0x0608, 0x1111);
    sw.setReg(0x0401, 0x2222);
    sw.setReg(0x0321, 0x3333);
    sw.setReg(0x030B, 0x4444);
    file.writeStrings({{"Port Config", "Enable_1", "0x12 # typo"},
                       {"Port Config", "Enable_2", "0x3"},
                       {"Global Config", "value", "0x12"},
                       {"QoS Config", "value", "0x5"},
                       {"QoS Config", "FSPport1", "0x"},
                       {"Vlan Config", "PostList2_2", "-3"},
                       {"Vlan Config", "VlanId2", "0x64"},
                       {"Vlan Control", "value", "0x100000000"},
                       {"Device Config", "IGMP", "0x1"}});

    EXPECT_TRUE(ConfigFiles::loadInto({kMac, 0x1234}, file.path(), false, network));

    // The registers of those keys keep their values; the other keys apply.
    EXPECT_EQ(sw.reg(0x0608), 0x1111);
    EXPECT_EQ(sw.reg(0x0609), 0x0003);
    EXPECT_EQ(sw.reg(0x0607), 0x0012);
    EXPECT_EQ(sw.reg(0x0400), 0x0005);
    EXPECT_EQ(sw.reg(0x0401), 0x2222);
    EXPECT_EQ(sw.reg(0x0321), 0x3333);
    EXPECT_EQ(sw.reg(0x0322), 0x0064);
    EXPECT_EQ(sw.reg(0x030B), 0x4444);
    EXPECT_EQ(sw.reg(0x0308), 0x0001);
    for (const QString &line : network.log())
        for (const char *reg : {"0x0608", "0x0401", "0x0321", "0x030B"})
            EXPECT_FALSE(line.startsWith(QStringLiteral("write ") + reg)) << line.toStdString();

    ASSERT_EQ(unreadable.reports.size(), 1) << "one report for the whole load";
    EXPECT_EQ(unreadable.reports[0].first, file.path());
    EXPECT_EQ(unreadable.reports[0].second, (QList<UnreadableValue>{{"Port Config", "Enable_1", "0x12 # typo"},
                                                                    {"QoS Config", "FSPport1", "0x"},
                                                                    {"Vlan Config", "PostList2_2", "-3"},
                                                                    {"Vlan Control", "value", "0x100000000"}}));
}

TEST_F(ConfigLoadValues, ALoadIsWholeOnlyWhenNoSectionFailed) {
    DiscoveredSwitchCount = 1;
    file.writeStrings({{"Global Config", "value", "0x12"}, {"Vlan Config", "VlanId1", "0x1"}});
    EXPECT_TRUE(ConfigFiles::loadInto({kMac, 0x1234}, file.path(), false, network));

    SectionErrorReporter previous = setSectionErrorReporter({});
    sw.failOn(RegisterOp::Write, 0x031F);
    EXPECT_FALSE(ConfigFiles::loadInto({kMac, 0x1234}, file.path(), false, network));
    sw.failOn(RegisterOp::Read, 0x0607);
    EXPECT_FALSE(ConfigFiles::loadInto({kMac, 0x1234}, file.path(), false, network));
    setSectionErrorReporter(previous);
    EXPECT_TRUE(unreadable.reports.isEmpty());

    DiscoveredSwitchCount = 0;
    network.clearLog();
    EXPECT_FALSE(ConfigFiles::loadInto({kMac, 0x1234}, file.path(), false, network)) << "nothing is loaded";
    EXPECT_TRUE(network.log().isEmpty());
}

} // namespace
