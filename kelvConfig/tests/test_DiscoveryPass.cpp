// The discovery pass and the topology rows on fake switches: rows handed
// over whole, the settings file's switch list, the first active switch, the
// reads each switch gets, reset handling by mode, and each link's ports under
// its own switch's port map.
#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/program/DiscoveryPass.h"
#include "core/switch/PortMap.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "support/FakeSwitch.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const MacAddress kFirst = testMac("02:00:00:00:20:01");
const MacAddress kSecond = testMac("02:00:00:00:20:02");
const MacAddress kThird = testMac("02:00:00:00:20:03");
const MacAddress kUnmanaged = testMac("02:00:5E:00:00:FE");

// Records what the pass hands to the UI thread and when it warns, in order.
struct PassRecorder {
    QStringList events;
    DiscoveryPassHooks hooks() {
        DiscoveryPassHooks h;
        h.clear = [this] { events << "clear"; };
        h.addRows = [this](const QList<DeviceRow> &rows) {
            events << "rows";
            for (const DeviceRow &row : rows)
                events << "row " + row.join('|');
        };
        h.warn = [this](const QString &text, const QString &caption) { events << caption + ": " + text; };
        h.afterPass = [this] { events << "after pass"; };
        return h;
    }
    void run() {
        std::atomic<bool> stop{false};
        runDiscoveryPass(hooks(), stop);
    }
};

// A section that records the loads of an automatic reload.
class RecordingSection : public ConfigFileSection {
public:
    QString name() const override { return QStringLiteral("Port Config"); }
    RegisterStatus save(SwitchRegisters &, const IniFile &, Clock &) const override { return registerDone(); }
    RegisterStatus load(SwitchRegisters &to, const IniFile &file, Clock &) const override {
        loads << QFileInfo(file.path()).fileName() + " into " + to.mac().text();
        if (fails)
            return RegisterError{RegisterOp::Write, 0x0608, 0, to.mac()};
        return registerDone();
    }
    mutable QStringList loads;
    bool fails = false;
};

class DiscoveryPassTest : public ::testing::Test {
protected:
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    PassRecorder pass;

    QString setting(const QString &section, const QString &key) const {
        return settingsFile().readString(section, key, QStringLiteral("<missing>"));
    }
};

TEST_F(DiscoveryPassTest, HandsOverWholeRowsKeepsTheSwitchListAndChoosesTheFirstSwitch) {
    settingsFile().writeString(Ini::SwitchDb, "count", "1");
    settingsFile().writeString(Ini::SwitchDb, "sw1", kSecond.text()); // already known
    settingsFile().writeString(Ini::System, kSecond.text(), "uplink");
    network.add(kFirst).with(0x0006, 0x0003).with(0x0206, 0x0000);
    network.add(kSecond).with(0x0006, 0x0001).with(0x0206, 0x0024); // variant 1, 24 ports
    network.add(kThird).setSilent(true);

    pass.run();

    EXPECT_EQ(pass.events, (QStringList{"clear",
                                        "rows", // all in one step
                                        "row SWITCH1|02:00:00:00:20:01|0x5324|0xC0|0x3",
                                        "row uplink|02:00:00:00:20:02|0x5324|0xC0|0x1",
                                        "row SWITCH3|02:00:00:00:20:03|0x5324|0xC0|",
                                        "after pass"}));
    // One system read and one layout read per switch that answers; nothing written.
    EXPECT_EQ(network.log(), (QStringList{"read 0x0006 -> 0x0003 @02:00:00:00:20:01",
                                          "read 0x0206 -> 0x0000 @02:00:00:00:20:01",
                                          "read 0x0006 -> 0x0001 @02:00:00:00:20:02",
                                          "read 0x0206 -> 0x0024 @02:00:00:00:20:02",
                                          "read 0x0006 failed @02:00:00:00:20:03"}));
    EXPECT_EQ(DiscoveredSwitchCount, 3);
    EXPECT_EQ(activeSwitch().mac(), kFirst);
    EXPECT_EQ(DiscoveredPortMaps.variantOf(kSecond), 1);
    EXPECT_FALSE(DiscoveredPortMaps.variantOf(kThird));
    EXPECT_EQ(setting(Ini::SwitchDb, "count"), "3");
    EXPECT_EQ(setting(Ini::SwitchDb, "sw1"), kSecond.text());
    EXPECT_EQ(setting(Ini::SwitchDb, "sw2"), kFirst.text());
    EXPECT_EQ(setting(Ini::SwitchDb, "sw3"), kThird.text());
    EXPECT_EQ(setting(Ini::System, kThird.text()), "SWITCH3");

    // Later passes append nothing and leave the user's choice of switch alone.
    activeSwitch().setIdentity(kThird, LibraryDefaultAuthKey);
    pass.run();
    EXPECT_EQ(setting(Ini::SwitchDb, "count"), "3");
    EXPECT_EQ(setting(Ini::SwitchDb, "sw4"), "<missing>");
    EXPECT_EQ(activeSwitch().mac(), kThird);
}

TEST_F(DiscoveryPassTest, EachSwitchIsAddressedWithItsOwnKey) {
    settingsFile().writeString(Ini::Auth, kSecond.text(), "0x4321");
    network.add(kFirst).requireKey(LibraryDefaultAuthKey);
    network.add(kSecond).requireKey(0x4321);
    pass.run();
    for (const RegisterAccess &access : network.accesses()) {
        EXPECT_FALSE(access.failed) << access.mac.text().toStdString();
        EXPECT_EQ(access.authKey, access.mac == kSecond ? 0x4321 : LibraryDefaultAuthKey);
    }
}

TEST_F(DiscoveryPassTest, ResetSwitchIsHandledByTheResetEventMode) {
    struct Case {
        int mode;
        bool configFile;
        QStringList warnings;
        QStringList writes;
        QStringList loads;
        bool loadFails = false;
    };
    const QString warning = "warning: 02:00:00:00:20:01 resetting flag is on";
    const QString reload = "02_00_00_00_20_01.kcf into 02:00:00:00:20:01";
    const Case cases[] = {
        {0, true, {warning}, {}, {}},                                    // prompt: warn, write nothing
        {1, false, {}, {"write 0x0006 = 0x0001"}, {}},                   // ignore: acknowledge silently
        {7, false, {}, {"write 0x0006 = 0x0001"}, {}},                   // unknown modes ignore too
        {2, true, {}, {"write 0x0006 = 0x0001"}, {reload}},
        {2, false, {}, {}, {}},                                          // no file: the switch stays flagged
        {2, true, {}, {}, {reload}, true},                               // a failed reload: flagged too
    };
    const QString configPath = dir.file("02_00_00_00_20_01.kcf");
    RecordingSection section;
    configSections().clear();
    configSections().add(&section);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.configFile ? " with file" : " without file")
                                    << (c.loadFails ? ", its load fails" : ""));
        QFile::remove(configPath);
        if (c.configFile)
            ASSERT_TRUE(IniFile(configPath).createIfMissing());
        network.at(kFirst).setReg(0x0006, 0x0000); // reset: no acknowledge, no controller
        ResetEventMode = c.mode;
        network.clearLog();
        section.loads.clear();
        section.fails = c.loadFails;
        pass.events.clear();

        pass.run();

        QStringList warnings, writes;
        for (const QString &event : pass.events)
            if (event.startsWith("warning"))
                warnings << event;
        for (const QString &line : network.log())
            if (line.startsWith("write"))
                writes << line;
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(section.loads, c.loads);
    }
}

TEST_F(DiscoveryPassTest, RowsGoOverBeforeAWarningAndWhileSwitchesAreSlowToAnswer) {
    FakeClock clock(&network);
    const MacAddress fourth = testMac("02:00:00:00:20:04");
    network.add(kFirst).with(0x0006, 0x0002);  // controller: never warned
    network.add(kSecond).with(0x0006, 0x0000); // reset
    network.add(kThird).with(0x0006, 0x0001).replyDelay = std::chrono::milliseconds(RowBatchIntervalMs);
    network.add(fourth).with(0x0006, 0x0001);
    ResetEventMode = 0;
    pass.run();
    QStringList shape;
    for (const QString &event : pass.events)
        shape << (event.startsWith("row ") ? event.mid(4, 7) : event.section(':', 0, 0));
    EXPECT_EQ(shape, (QStringList{"clear", "rows", "SWITCH1", "SWITCH2", // both on screen with the warning
                                  "warning",                           // the pass waits here
                                  "rows", "SWITCH3",                   // a slow switch: shown at once
                                  "rows", "SWITCH4", "after pass"}));
}

TEST_F(DiscoveryPassTest, AStopRequestEndsThePassBetweenSwitchesWithoutTheSelectorRefill) {
    network.add(kFirst).with(0x0006, 0x0000);
    network.add(kSecond).with(0x0006, 0x0001);
    std::atomic<bool> stop{false};
    DiscoveryPassHooks hooks = pass.hooks();
    hooks.warn = [&](const QString &, const QString &) { stop = true; }; // the program is closing
    runDiscoveryPass(hooks, stop);
    EXPECT_EQ(pass.events, (QStringList{"clear", "rows", "row SWITCH1|02:00:00:00:20:01|0x5324|0xC0|0x0"}));
}

TEST_F(DiscoveryPassTest, TopologyPortsFollowTheirOwnSwitchsPortMap) {
    settingsFile().writeString(Ini::System, kFirst.text(), "core");
    network.add(kFirst).with(0x0006, 0x0003).with(0x0206, 0x0000);  // identity
    network.add(kSecond).with(0x0006, 0x0003).with(0x0206, 0x0024); // neighbours swapped
    network.add(kThird).with(0x0006, 0x0003).with(0x0206, 0x0008);  // even chip ports first
    network.addLink(kSecond, 23, kFirst, 5);
    network.addLink(kThird, 1, kSecond, 10);
    network.addLink(kFirst, 24, kUnmanaged, 3);

    const QList<QStringList> before = readTopologyRows();
    EXPECT_EQ(before[0][1], "24"); // no pass yet: chip port + 1
    pass.run();
    const QList<QStringList> expected{
        {"02:00:00:00:20:02 ( SWITCH2 )", "23", "-->", "02:00:00:00:20:01 ( core )", "6"},
        {"02:00:00:00:20:03 ( SWITCH3 )", "13", "-->", "02:00:00:00:20:02 ( SWITCH2 )", "12"},
        {"02:00:00:00:20:01 ( core )", "25", "-->", "02:00:5E:00:00:FE", "4"}};
    for (const MacAddress &active : {kFirst, kSecond, kThird}) {
        activeSwitch().setIdentity(active, LibraryDefaultAuthKey);
        activeSwitch().setPortLayout({PortLayout::fromRegister(network.at(active).reg(0x0206)).variant, 26});
        EXPECT_EQ(readTopologyRows(), expected) << active.text().toStdString();
    }
}

} // namespace
