// The discovery pass and the topology rows on fake switches: rows handed
// over whole, the settings file's switch list, the first active switch, the
// reads each switch gets, reset handling by mode, and each link's ports under
// its own switch's port map; and each reset handled once: its warning and
// answers, the row's mark, a reload that keeps failing.
#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/program/DiscoveryPass.h"
#include "core/program/SwitchResets.h"
#include "core/switch/PortMap.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchAccess.h"
#include "support/FakeSwitch.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The tests add the first three to the fake network in this ascending order. kUnmanaged is used
// just as the far end of a link and is not added, so it has no name and no port map.
const MacAddress kFirst = testMac("02:00:00:00:20:01");
const MacAddress kSecond = testMac("02:00:00:00:20:02");
const MacAddress kThird = testMac("02:00:00:00:20:03");
const MacAddress kUnmanaged = testMac("02:00:5E:00:00:FE");

// Records what the pass hands to the UI thread and when it warns, in order.
struct PassRecorder {
    QStringList events;
    // The lambdas capture this, so the recorder must outlive the pass that uses them. Tests also
    // take a copy of the hooks and replace a single one, leaving the others recording here.
    DiscoveryPassHooks hooks() {
        DiscoveryPassHooks h;
        h.clear = [this] { events << "clear"; };
        // One "rows" entry per handover, then a "row " entry per device, so an expected list shows
        // where one batch ends and the next begins. Filters elsewhere rely on the blank in "row "
        // to tell the two apart.
        h.addRows = [this](const QList<DeviceRow> &rows) {
            events << "rows";
            for (const DeviceRow &row : rows)
                events << "row " + row.join('|');
        };
        h.reset.ask = [this](const MacAddress &mac) {
            events << "warning: " + resetWarningText(mac);
            return answer;
        };
        h.reset.reloadFailedAgain = [this](const MacAddress &mac) { events << "failed again: " + mac.text(); };
        h.reset.noConfigurationFile = [this](const QString &path) { events << "no file: " + path; };
        h.resetHandled = [this](const MacAddress &mac) { events << "handled " + mac.text(); };
        h.afterPass = [this] { events << "after pass"; };
        return h;
    }
    // Read when the question is asked, not when hooks() is called, so a test can change it between
    // passes.
    ResetAnswer answer = ResetAnswer::Leave;
    // The stop flag stays false here. A test that ends a pass early has to call runDiscoveryPass
    // with its own flag.
    void run(SwitchLibrary &library) {
        std::atomic<bool> stop{false};
        runDiscoveryPass(hooks(), stop, library);
    }
};

// A section that records the loads of an automatic reload.
class RecordingSection : public ConfigFileSection {
public:
    QString name() const override { return QStringLiteral("Port Config"); }
    RegisterStatus save(SwitchRegisters &, const IniFile &, Clock &) const override { return registerDone(); }
    RegisterStatus load(SwitchRegisters &to, const IniFile &file, Clock &) const override {
        // Recorded before the failure check, so failed attempts count as loads too. The bare file
        // name keeps the expected text independent of the working directory.
        loads << QFileInfo(file.path()).fileName() + " into " + to.mac().text();
        // Runs even when the load is going to fail, and gets the registers so that a test can
        // change the switch in the middle of a reload.
        if (onLoad)
            onLoad(to);
        // The register address comes back in the reported message, where the tests look for
        // 0x0608.
        if (fails)
            return RegisterError{RegisterOp::Write, 0x0608, 0, to.mac()};
        return registerDone();
    }
    // Mutable because load() is const in the interface but has to record its calls.
    mutable QStringList loads;
    bool fails = false;
    std::function<void(SwitchRegisters &to)> onLoad;
};

class DiscoveryPassTest : public ::testing::Test {
protected:
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    PassRecorder pass;

    // The default text makes an absent key differ from one stored with an empty value.
    QString setting(const QString &section, const QString &key) const {
        return settingsFile().readString(section, key, QStringLiteral("<missing>"));
    }
};

TEST_F(DiscoveryPassTest, HandsOverWholeRowsKeepsTheSwitchListAndChoosesTheFirstSwitch) {
    // kSecond already holds slot sw1, so the new switches are appended behind it: kFirst becomes
    // sw2 and kThird sw3. The given names count by position in the pass instead, which is why
    // kFirst is SWITCH1 although it sits in sw2.
    settingsFile().writeString(Ini::SwitchDb, "count", "1");
    settingsFile().writeString(Ini::SwitchDb, "sw1", kSecond.text()); // already known
    settingsFile().writeString(Ini::System, kSecond.text(), "uplink");
    network.add(kFirst).with(0x0006, 0x0003).with(0x0206, 0x0000);
    network.add(kSecond).with(0x0006, 0x0001).with(0x0206, 0x0024); // variant 1, 24 ports
    // A switch that does not answer is still listed, named, counted and stored. Its last cell
    // stays empty, it gets no port map, and after the failed system read its layout is not read.
    network.add(kThird).setSilent(true);

    pass.run(network);

    EXPECT_EQ(pass.events, (QStringList{"clear",
                                        "rows", // all in one step
                                        "row SWITCH1|02:00:00:00:20:01|0x5324|0xC0|0x3",
                                        "row uplink|02:00:00:00:20:02|0x5324|0xC0|0x1",
                                        "row SWITCH3|02:00:00:00:20:03|0x5324|0xC0|", "after pass"}));
    // One system read and one layout read per switch that answers; nothing written.
    EXPECT_EQ(network.log(),
              (QStringList{"read 0x0006 -> 0x0003 @02:00:00:00:20:01", "read 0x0206 -> 0x0000 @02:00:00:00:20:01",
                           "read 0x0006 -> 0x0001 @02:00:00:00:20:02", "read 0x0206 -> 0x0024 @02:00:00:00:20:02",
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
    pass.run(network);
    EXPECT_EQ(setting(Ini::SwitchDb, "count"), "3");
    EXPECT_EQ(setting(Ini::SwitchDb, "sw4"), "<missing>");
    EXPECT_EQ(activeSwitch().mac(), kThird);
}

TEST_F(DiscoveryPassTest, EachSwitchIsAddressedWithItsOwnKey) {
    // Only kSecond has a stored key. kFirst has no entry under its address and must be reached
    // with the library default.
    settingsFile().writeString(Ini::Auth, kSecond.text(), "0x4321");
    network.add(kFirst).requireKey(LibraryDefaultAuthKey);
    network.add(kSecond).requireKey(0x4321);
    pass.run(network);
    for (const RegisterAccess &access : network.accesses()) {
        EXPECT_FALSE(access.failed) << access.mac.text().toStdString();
        EXPECT_EQ(access.authKey, access.mac == kSecond ? 0x4321 : LibraryDefaultAuthKey);
    }
}

TEST_F(DiscoveryPassTest, ResetSwitchIsHandledByTheResetEventMode) {
    // loadFails comes last with a default, so just the row that needs a failing load has to spell
    // it out.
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
        {0, true, {warning}, {}, {}},                  // prompt: warn, write nothing
        {1, false, {}, {"write 0x0006 = 0x0001"}, {}}, // ignore: acknowledge silently
        {7, false, {}, {"write 0x0006 = 0x0001"}, {}}, // unknown modes ignore too
        {2, true, {}, {"write 0x0006 = 0x0001"}, {reload}},
        {2, false, {}, {}, {}},            // no file: the switch stays flagged
        {2, true, {}, {}, {reload}, true}, // a failed reload: flagged too
    };
    const QString configPath = dir.file("02_00_00_00_20_01.kcf");
    RecordingSection section;
    // The built-in sections are taken out so that a reload reaches the recording section and
    // nothing else, and the writes seen are those of the reset handling.
    configSections().clear();
    configSections().add(&section);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.configFile ? " with file" : " without file")
                                        << (c.loadFails ? ", its load fails" : ""));
        // Removed for each case, because a file left by an earlier one would turn a "without file"
        // case into a reload.
        QFile::remove(configPath);
        if (c.configFile)
            ASSERT_TRUE(IniFile(configPath).createIfMissing());
        // An earlier case may have acknowledged the reset and left 0x0001 here, and the next case
        // would then see no reset.
        network.at(kFirst).setReg(0x0006, 0x0000); // reset: no acknowledge, no controller
        ResetEventMode = c.mode;
        network.clearLog();
        section.loads.clear();
        section.fails = c.loadFails;
        pass.events.clear();

        pass.run(network);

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

// Section failures as they would be told, in order.
struct SectionReports {
    QStringList told;
    // The initializer installs the new reporter and keeps the old one for the destructor. told
    // must stay declared above it, so that the list exists before the reporter can write to it.
    // The lambda holds this, so the object must not be copied or moved.
    SectionErrorReporter previous =
        setSectionErrorReporter([this](const RegisterError &error, const RegisterMessageTable &messages) {
            told << registerMessage(error, messages).text + QString::asprintf(" 0x%04X", unsigned(error.reg));
        });
    ~SectionReports() { setSectionErrorReporter(previous); }
};

class ResetHandlingTest : public DiscoveryPassTest {
protected:
    void SetUp() override {
        configSections().clear();
        configSections().add(&section);
        network.add(kFirst).with(0x0006, 0x0000); // reset: no acknowledge, no controller
    }
    // Runs before the fixture's members are destroyed, so the registry lets go of the pointer to
    // section while section still exists.
    void TearDown() override { restoreBuiltInSections(); }
    FakeSwitch &sw() { return network.at(kFirst); }
    // The events of one pass, and whether its row was marked.
    QStringList passEvents() {
        // Dropped first, so the result covers this one pass. What remains after the filter is the
        // reset handling: warnings, "handled", "failed again" and "no file".
        pass.events.clear();
        pass.run(network);
        QStringList out;
        for (const QString &event : pass.events)
            if (!event.startsWith("row") && event != "rows" && event != "clear" && event != "after pass")
                out << event;
        return out;
    }
    // Runs a whole pass of its own, with the other hooks still active, so it can raise a warning
    // or carry out an answer. The mark is the one the row had when it was handed over, before any
    // box was answered.
    bool rowMarked() {
        bool marked = false;
        DiscoveryPassHooks hooks = pass.hooks();
        hooks.addRows = [&](const QList<DeviceRow> &rows) { marked = rows.constLast().resetPending; };
        std::atomic<bool> stop{false};
        runDiscoveryPass(hooks, stop, network);
        return marked;
    }
    QString configPath() const { return dir.file("02_00_00_00_20_01.kcf"); }

    RecordingSection section;
    SectionReports reports;
};

TEST_F(ResetHandlingTest, AWarningComesOncePerResetAndItsAnswerIsCarriedOut) {
    ResetEventMode = 0;
    const QString warning = "warning: 02:00:00:00:20:01 resetting flag is on";
    EXPECT_EQ(passEvents(), QStringList{warning});
    EXPECT_EQ(passEvents(), QStringList{}) << "the same reset: no second box";
    EXPECT_TRUE(isResetPending(kFirst));
    EXPECT_TRUE(network.log().filter("write").isEmpty());

    // Handled elsewhere (bit 0 set), then reset again: a new reset, warned again.
    sw().setReg(0x0006, 0x0001);
    // This pass has to see bit 0 set. That ends the pending reset, so the 0x0000 that follows
    // counts as a new one and is warned about again.
    EXPECT_EQ(passEvents(), QStringList{});
    EXPECT_FALSE(isResetPending(kFirst));
    sw().setReg(0x0006, 0x0000);
    pass.answer = ResetAnswer::Acknowledge;
    network.clearLog();
    EXPECT_EQ(passEvents(), (QStringList{warning, "handled 02:00:00:00:20:01"}));
    // The first two reads belong to the pass, the third to the acknowledgement, which sets bit 0
    // in the value just read: 0x0000 becomes 0x0001.
    EXPECT_EQ(network.log(), (QStringList{"read 0x0006 -> 0x0000", "read 0x0206 -> 0x0000", "read 0x0006 -> 0x0000",
                                          "write 0x0006 = 0x0001"}))
        << "read again before the write: the register may have changed while the box was open";
    EXPECT_FALSE(isResetPending(kFirst));

    // "Load configuration now": the reload, then the acknowledgement.
    sw().setReg(0x0006, 0x0000);
    pass.answer = ResetAnswer::LoadConfiguration;
    // Without a file the answer cannot be carried out. The reset stays pending, but the question
    // counts as asked, so creating the file afterwards brings neither a new box nor a load in the
    // next pass.
    EXPECT_EQ(passEvents(), (QStringList{warning, "no file: " + configPath()}));
    EXPECT_TRUE(isResetPending(kFirst));
    ASSERT_TRUE(IniFile(configPath()).createIfMissing());
    EXPECT_EQ(passEvents(), QStringList{}) << "answered once already";
    // The result says whether the reset is still open: true after Leave, false once the
    // configuration is loaded and bit 0 is set.
    EXPECT_TRUE(answerReset(*network.registers({kFirst, LibraryDefaultAuthKey}), ResetAnswer::Leave, {}, network));
    EXPECT_FALSE(
        answerReset(*network.registers({kFirst, LibraryDefaultAuthKey}), ResetAnswer::LoadConfiguration, {}, network));
    // A single load, the one from the direct call above: the passes before it loaded nothing.
    EXPECT_EQ(section.loads, QStringList{"02_00_00_00_20_01.kcf into 02:00:00:00:20:01"});
    EXPECT_EQ(sw().reg(0x0006), 0x0001);
    EXPECT_FALSE(isResetPending(kFirst));
    EXPECT_TRUE(reports.told.isEmpty());
}

TEST_F(ResetHandlingTest, TheRowIsMarkedWhileTheResetIsNotHandled) {
    const struct {
        int mode;
        ResetAnswer answer;
        bool marked;
    } cases[] = {
        {0, ResetAnswer::Leave, true},  {0, ResetAnswer::Acknowledge, false}, // listed before the box
        {1, ResetAnswer::Leave, false}, {2, ResetAnswer::Leave, true},        // no configuration file
        {7, ResetAnswer::Leave, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // Without this the second prompt case would find the reset of the first still pending and
        // would not be asked for its answer.
        forgetPendingResets();
        sw().setReg(0x0006, 0x0000);
        ResetEventMode = c.mode;
        pass.answer = c.answer;
        pass.events.clear();
        pass.run(network);
        const QStringList rows = pass.events.filter("row ");
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(isResetPending(kFirst), c.marked);
        // The hook is expected just for an answer given in the box, when the row is already
        // listed. Modes 1 and 7 acknowledge without calling it.
        EXPECT_EQ(pass.events.contains("handled 02:00:00:00:20:01"), c.mode == 0 && !c.marked);
    }
    // A silent switch keeps its mark; one read unflagged loses it.
    ResetEventMode = 0;
    forgetPendingResets();
    sw().setReg(0x0006, 0x0000);
    // The answer is still Leave from the last case, so the reset stays open through the next
    // passes.
    EXPECT_TRUE(rowMarked());
    // With no reading there is no proof that the reset was handled, so the mark must survive.
    sw().setSilent(true);
    EXPECT_TRUE(rowMarked());
    sw().setSilent(false);
    // Bit 0 is set in 0x0003, so the switch reads as unflagged.
    sw().setReg(0x0006, 0x0003);
    EXPECT_FALSE(rowMarked());
}

TEST_F(ResetHandlingTest, AReloadThatKeepsFailingReportsOnceThenOnlyInTheStatusLine) {
    ResetEventMode = 2;
    ASSERT_TRUE(IniFile(configPath()).createIfMissing());
    section.fails = true;
    const QString reload = "02_00_00_00_20_01.kcf into 02:00:00:00:20:01";

    EXPECT_EQ(passEvents(), QStringList{});
    EXPECT_EQ(reports.told, QStringList{"Set register error 0x0608"}) << "the first failure: its message";
    // One pass before the loop and two inside it make the three loads expected below, with a
    // single message told.
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(passEvents(), QStringList{"failed again: 02:00:00:00:20:01"});
        EXPECT_EQ(reports.told.size(), 1) << "no box again";
    }
    EXPECT_EQ(section.loads, (QStringList{reload, reload, reload})) << "tried on every pass";
    // Bit 0 stays clear after a failed load, and that is what makes the next pass try again.
    EXPECT_EQ(sw().reg(0x0006), 0x0000);

    // Once it loads: acknowledged, and a later reset's failure is told again.
    section.fails = false;
    // A successful reload is silent: no "handled" and no status line. It also ends the run of
    // failures, so the next failure is told as a first one and the count rises to 2.
    EXPECT_EQ(passEvents(), QStringList{});
    EXPECT_EQ(sw().reg(0x0006), 0x0001);
    sw().setReg(0x0006, 0x0000);
    section.fails = true;
    EXPECT_EQ(passEvents(), QStringList{});
    EXPECT_EQ(reports.told.size(), 2);
    EXPECT_EQ(reloadFailedAgainText("core", QTime(10, 21, 5)), "Reload of core failed at 10:21, see the first message");
}

TEST_F(ResetHandlingTest, TheAcknowledgementKeepsWhatTheReloadSetInTheSystemRegister) {
    ResetEventMode = 2;
    ASSERT_TRUE(IniFile(configPath()).createIfMissing());
    // The pass read 0x0000 before the reload. An acknowledgement built from that old value would
    // write 0x0001 and lose bit 6; reading again gives 0x0040, and with bit 0 set 0x0041.
    section.onLoad = [](SwitchRegisters &to) { (void)to.write(0x0006, 0x0040); }; // as a loaded VLAN table does
    pass.run(network);
    EXPECT_EQ(sw().reg(0x0006), 0x0041);
}

TEST_F(DiscoveryPassTest, RowsGoOverBeforeAWarningAndWhileSwitchesAreSlowToAnswer) {
    FakeClock clock(&network);
    const MacAddress fourth = testMac("02:00:00:00:20:04");
    network.add(kFirst).with(0x0006, 0x0002);  // controller: never warned
    network.add(kSecond).with(0x0006, 0x0000); // reset
    // The reply takes a whole batch interval, so this row is due as soon as it is read. The fourth
    // switch answers without delay and its row waits for the end of the pass.
    network.add(kThird).with(0x0006, 0x0001).replyDelay = std::chrono::milliseconds(RowBatchIntervalMs);
    network.add(fourth).with(0x0006, 0x0001);
    ResetEventMode = 0;
    pass.run(network);
    QStringList shape;
    // Cuts "row SWITCH1|02:..." down to "SWITCH1" and "warning: 02:..." down to "warning", which
    // leaves just the order of events to compare.
    for (const QString &event : pass.events)
        shape << (event.startsWith("row ") ? event.mid(4, 7) : event.section(':', 0, 0));
    EXPECT_EQ(shape, (QStringList{"clear", "rows", "SWITCH1", "SWITCH2", // both on screen with the warning
                                  "warning",                             // the pass waits here
                                  "rows", "SWITCH3",                     // a slow switch: shown at once
                                  "rows", "SWITCH4", "after pass"}));
}

// The names a pass gives are written before any row reaches the list: a
// user who renames a switch while slower ones are still read keeps the name.
TEST_F(DiscoveryPassTest, ARowsNameIsOnTheDiskWhenTheRowIsListedSoARenameMeanwhileStands) {
    FakeClock clock(&network);
    network.add(kFirst).with(0x0006, 0x0001);
    // The delay forces a handover before kThird is read, so the rename below falls in the middle
    // of the pass. A pass that wrote its names again at the end would overwrite "core".
    network.add(kSecond).with(0x0006, 0x0001).replyDelay = std::chrono::milliseconds(RowBatchIntervalMs);
    network.add(kThird).with(0x0006, 0x0001);
    DiscoveryPassHooks hooks = pass.hooks();
    QStringList namesOnDisk;
    hooks.addRows = [&](const QList<DeviceRow> &rows) {
        for (const DeviceRow &row : rows)
            namesOnDisk << row.mac.text() + " " + setting(Ini::System, row.mac.text());
        if (rows.first().mac == kFirst) // renamed in the list while the pass goes on
            settingsFile().writeString(Ini::System, kFirst.text(), "core");
    };
    std::atomic<bool> stop{false};
    runDiscoveryPass(hooks, stop, network);
    EXPECT_EQ(namesOnDisk,
              (QStringList{kFirst.text() + " SWITCH1", kSecond.text() + " SWITCH2", kThird.text() + " SWITCH3"}));
    EXPECT_EQ(setting(Ini::System, kFirst.text()), "core");
    EXPECT_EQ(setting(Ini::SwitchDb, "count"), "3");
}

TEST_F(DiscoveryPassTest, AStopRequestEndsThePassBetweenSwitchesWithoutTheSelectorRefill) {
    network.add(kFirst).with(0x0006, 0x0000);
    network.add(kSecond).with(0x0006, 0x0001);
    std::atomic<bool> stop{false};
    DiscoveryPassHooks hooks = pass.hooks();
    // Replaces the recording hook, so no "warning" shows in the expected events. kSecond gets no
    // row and "after pass" is missing, because the flag is set while kFirst is being handled.
    hooks.reset.ask = [&](const MacAddress &) { // the program is closing
        stop = true;
        return ResetAnswer::Leave;
    };
    runDiscoveryPass(hooks, stop, network);
    EXPECT_EQ(pass.events, (QStringList{"clear", "rows", "row SWITCH1|02:00:00:00:20:01|0x5324|0xC0|0x0"}));
}

TEST_F(DiscoveryPassTest, TopologyPortsFollowTheirOwnSwitchsPortMap) {
    settingsFile().writeString(Ini::System, kFirst.text(), "core");
    network.add(kFirst).with(0x0006, 0x0003).with(0x0206, 0x0000);  // identity
    network.add(kSecond).with(0x0006, 0x0003).with(0x0206, 0x0024); // neighbours swapped
    network.add(kThird).with(0x0006, 0x0003).with(0x0206, 0x0008);  // even chip ports first
    // Links are given in chip ports counted from 0, while the rows show panel ports counted from
    // 1.
    network.addLink(kSecond, 23, kFirst, 5);
    network.addLink(kThird, 1, kSecond, 10);
    network.addLink(kFirst, 24, kUnmanaged, 3);

    const QList<QStringList> before = readTopologyRows(false, network);
    // Without a known port map chip port 23 shows as 24. After the pass the swapped neighbours of
    // kSecond make it 23.
    EXPECT_EQ(before[0][1], "24"); // no pass yet: chip port + 1
    pass.run(network);
    // kFirst adds one: 5 gives 6 and 24 gives 25. kSecond swaps pairs: 23 takes the place of 22
    // and shows as 23, 10 takes that of 11 and shows as 12. On kThird the twelve even chip ports
    // fill 1 to 12, so chip port 1 is 13. kUnmanaged has no map, so 3 gives 4.
    const QList<QStringList> expected{
        {"02:00:00:00:20:02 ( SWITCH2 )", "23", "-->", "02:00:00:00:20:01 ( core )", "6"},
        {"02:00:00:00:20:03 ( SWITCH3 )", "13", "-->", "02:00:00:00:20:02 ( SWITCH2 )", "12"},
        {"02:00:00:00:20:01 ( core )", "25", "-->", "02:00:5E:00:00:FE", "4"}};
    // Each switch in turn becomes the active one with its own layout, and the rows must not
    // change. Using the active switch's map for both ends of a link would fail here.
    for (const MacAddress &active : {kFirst, kSecond, kThird}) {
        activeSwitch().setIdentity(active, LibraryDefaultAuthKey);
        activeSwitch().setPortLayout({PortLayout::fromRegister(network.at(active).reg(0x0206)).variant, 26});
        EXPECT_EQ(readTopologyRows(false, network), expected) << active.text().toStdString();
    }
}

} // namespace
