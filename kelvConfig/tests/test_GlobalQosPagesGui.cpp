// The Global and QoS Configuration pages offscreen on a fake switch, driven
// through their object names: what a refresh shows, what "Update", "All" and
// "None" write, when activation re-reads, the texts of failures, and the
// refresh after a configuration file was loaded into the active switch.
#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/switch/SwitchAccess.h"
#include "core/base/ProgramState.h"
#include "mainwindow/PageTree.h"
#include "pages/propConfig_Global.h"
#include "pages/propConfig_QOS.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WidgetDriver.h"
#include "widgets/RegisterErrorBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The parsed result is dereferenced without a check, so both literals have to be well-formed
// addresses.
const MacAddress kActive = *MacAddress::fromText("02:00:00:00:10:01");
const MacAddress kOther = *MacAddress::fromText("02:00:00:00:10:02");
constexpr int kKey = 0x1234;

// Two fake switches, the first one active with the given port layout.
struct PageFixture {
    // Members are built from top to bottom and destroyed in reverse. The guard therefore exists
    // before the constructor body touches the active switch and the discovered count, and it goes
    // last, after the network and the box recorder.
    ProgramStateGuard state;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    MessageBoxRecorder boxes;
    // A reference to what the network hands back when the switch is added, so network has to be
    // declared above both switches.
    FakeSwitch &active = network.add(kActive);
    FakeSwitch &other = network.add(kOther);

    // Makes the first switch active. The layout takes the variant before the port count, the
    // reverse of this parameter list. The count of 2 matters as well: with 0 the pages send
    // nothing, as the last test here shows.
    explicit PageFixture(int portCount = 26, int variant = 0) {
        activeSwitch().setIdentity(kActive, kKey);
        activeSwitch().setPortLayout({variant, portCount});
        DiscoveredSwitchCount = 2;
    }

    // "Enable" or "Disable" as the page shows it.
    static QString choice(QWidget *page, const QString &prefix) {
        // Both buttons of the pair are looked at, so a page that ticks neither or both is reported
        // under the prefix. The returned text follows the Enable button alone.
        const bool enable = namedChild<QRadioButton>(page, prefix + "Enable")->isChecked();
        const bool disable = namedChild<QRadioButton>(page, prefix + "Disable")->isChecked();
        EXPECT_NE(enable, disable) << prefix.toStdString();
        return enable ? "Enable" : "Disable";
    }
    // Gives the labels in the order findChildren meets the boxes. A list comparison against the
    // result thus also depends on the order in which the page creates them.
    static QStringList tickedPorts(QWidget *page) {
        QStringList ticked;
        for (QCheckBox *box : page->findChildren<QCheckBox *>())
            if (box->isChecked())
                ticked << box->text();
        return ticked;
    }
    // The ending that the fake network puts on a log line to tell which switch was addressed.
    QString at(const MacAddress &mac) const { return " @" + mac.text(); }
};

// Lets the expected traffic be written once without an address and then be compared for either
// switch.
QStringList withSwitch(const QStringList &lines, const QString &at) {
    QStringList out;
    for (const QString &line : lines)
        out << line + at;
    return out;
}

// The traffic of one refresh per page, with the values setRegisters puts in. It leaves 0x0401 and
// 0x0402 alone, and they are expected to read as 0.
const QStringList kGlobalRead{"read 0x0607 -> 0x0012"};
const QStringList kQosReads{"read 0x0400 -> 0x0013", "read 0x0401 -> 0x0000", "read 0x0402 -> 0x0000"};

// ---- Global Configuration ---------------------------------------------------

TEST(GlobalConfigPage, ShowsAndUpdatesBothChoices) {
    // Both choices are inverted in the register: a set bit shows as Disable. 0x8012 has bits 1 and
    // 4 set, so both show Disable. Enabling back pressure clears bit 1 and gives 0x8010, while bit
    // 4 and the unrelated bit 15 come through unchanged.
    PageFixture f;
    f.active.setReg(0x0607, 0x8012);
    CpropConfig_Global page;
    EXPECT_EQ(page.caption(), "Global Configuration");
    page.show();
    EXPECT_EQ(f.choice(&page, "backPressure"), "Disable");
    EXPECT_EQ(f.choice(&page, "broadcastStorm"), "Disable");

    f.network.clearLog();
    clickNamed(&page, "backPressureEnable");
    clickNamed(&page, "globalUpdate");
    // Update reads the register before it writes, so bits the page does not show are kept. The
    // second read is the refresh that follows a successful write.
    EXPECT_EQ(f.network.log(),
              withSwitch({"read 0x0607 -> 0x8012", "write 0x0607 = 0x8010", "read 0x0607 -> 0x8010"}, f.at(kActive)));
    EXPECT_EQ(f.choice(&page, "backPressure"), "Enable");
    EXPECT_EQ(f.choice(&page, "broadcastStorm"), "Disable");

    // Changed behind the page's back, so only the Refresh button can bring it in. 0x00ED has bits
    // 1 and 4 clear and nearly all its neighbours in the low byte set, which shows that no other
    // of those bits decides the choices.
    f.active.setReg(0x0607, 0x00ED);
    clickNamed(&page, "globalRefresh");
    EXPECT_EQ(f.choice(&page, "backPressure"), "Enable");
    EXPECT_EQ(f.choice(&page, "broadcastStorm"), "Enable");
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

// Each row gives the complete traffic up to the failure. Comparing the whole log proves that
// nothing follows it, in particular no refresh after a failed update.
TEST(GlobalConfigPage, FailuresShowTheirTextAndAFailedUpdateDoesNotRefresh) {
    struct Case {
        const char *button;
        RegisterOp op;
        QStringList log;
        // The two messages differ in the case of their first letter, and the comparison is exact.
        QString text;
    };
    const Case cases[] = {
        {"globalRefresh", RegisterOp::Read, {"read 0x0607 failed"}, "get register error"},
        {"globalUpdate", RegisterOp::Read, {"read 0x0607 failed"}, "get register error"},
        {"globalUpdate",
         RegisterOp::Write,
         {"read 0x0607 -> 0x0012", "write 0x0607 = 0x0012 failed"},
         "Set register error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log.last().toStdString());
        PageFixture f;
        f.active.setReg(0x0607, 0x0012);
        CpropConfig_Global page;
        page.show();
        // Showing the page already reads the register. That read must succeed and stay out of the
        // log, so the failure is armed after it.
        f.network.clearLog();
        f.active.failOn(c.op, 0x0607);
        clickNamed(&page, c.button);
        EXPECT_EQ(f.network.log(), withSwitch(c.log, f.at(kActive)));
        ASSERT_EQ(f.boxes.shown().size(), 1);
        EXPECT_EQ(f.boxes.shown()[0].text, c.text);
        EXPECT_EQ(f.boxes.shown()[0].caption, "error");
        EXPECT_EQ(f.boxes.shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(f.boxes.shown()[0].buttons, QMessageBox::Ok);
    }
}

// Over a wire that loses frames every write is read back: a lost set is sent
// again, and one that never arrives is the page's write failure.
TEST(GlobalConfigPage, AnUpdateWhoseWriteNeverArrivesIsASetRegisterError) {
    // With 1 a single write is lost and the repeat arrives. With -1 the writes go on being lost,
    // so the register keeps its old value.
    for (const int lost : {1, -1}) {
        SCOPED_TRACE(lost);
        PageFixture f;
        f.network.confirmWrites(true);
        f.active.setReg(0x0607, 0x8012);
        CpropConfig_Global page;
        page.show();
        // Set after the page is shown. Reads still work, which leaves the write as the sole cause
        // of the message.
        f.active.loseWrites(0x0607, lost);
        clickNamed(&page, "backPressureEnable");
        clickNamed(&page, "globalUpdate");
        if (lost > 0) {
            EXPECT_TRUE(f.boxes.shown().isEmpty());
            // The repeated write carried the same value: 0x8012 with bit 1 cleared.
            EXPECT_EQ(f.active.reg(0x0607), 0x8010);
            EXPECT_EQ(f.choice(&page, "backPressure"), "Enable");
            continue;
        }
        EXPECT_EQ(f.active.reg(0x0607), 0x8012);
        ASSERT_EQ(f.boxes.shown().size(), 1);
        EXPECT_EQ(f.boxes.shown()[0].text, "Set register error");
    }
}

// ---- Both pages: activation and configuration-file loads --------------------

struct PageKind {
    const char *name;
    // Returns a new page that belongs to the caller; the tests put it into a unique_ptr at once.
    std::function<SwitchPage *()> create;
    // The log of one full refresh, without the switch address.
    QStringList reads;
};
// The read lists are copied in when this array is initialised, which within one source file
// happens in order of definition. The array therefore has to stay below both lists.
const PageKind kPages[] = {
    {"Global Configuration", [] { return new CpropConfig_Global; }, kGlobalRead},
    {"QoS Configuration", [] { return new CpropConfig_QOS; }, kQosReads},
};

// Gives a switch the values that kGlobalRead and kQosReads expect. Both switches get the same
// ones, so that logs differ in the address and nothing else.
void setRegisters(FakeSwitch &sw) { sw.with(0x0607, 0x0012).with(0x0400, 0x0013); }

// Walks one page through its activations: before it is shown, on first show, again on the same
// switch, after a change of switch, and once more on the new one. The log is cleared between
// steps, so each comparison covers one step.
TEST(GlobalQosPages, ReadAgainOnlyWhenAnotherSwitchIsActive) {
    for (const PageKind &kind : kPages) {
        SCOPED_TRACE(kind.name);
        PageFixture f;
        setRegisters(f.active);
        setRegisters(f.other);
        std::unique_ptr<SwitchPage> page(kind.create());
        EXPECT_EQ(page->refreshPolicy(), SwitchPage::RefreshPolicy::WhenSwitchChanged);
        page->activateAgain(); // not shown yet: nothing to refresh
        EXPECT_TRUE(f.network.log().isEmpty());
        page->show();
        // The first show reads by itself, without a call to activateAgain.
        EXPECT_EQ(f.network.log(), withSwitch(kind.reads, f.at(kActive)));

        f.network.clearLog();
        page->activateAgain(); // same switch: no read
        EXPECT_TRUE(f.network.log().isEmpty());

        activeSwitch().setIdentity(kOther, kKey); // another switch: read it
        page->activateAgain();
        EXPECT_EQ(f.network.log(), withSwitch(kind.reads, f.at(kOther)));
        // The second activation on the new switch must be silent too, which proves that the page
        // took note of the switch it has just read.
        f.network.clearLog();
        page->activateAgain();
        EXPECT_TRUE(f.network.log().isEmpty());
        EXPECT_TRUE(f.boxes.shown().isEmpty());
    }
}

// Three loads run against one shown page: into the other switch, into the active one, and into the
// active one with a failing write. The page must react to the second by reading again, and the
// third must produce a single message.
TEST(GlobalQosPages, LoadIntoTheActiveSwitchRefreshesThePageAndReportsFailures) {
    for (const PageKind &kind : kPages) {
        SCOPED_TRACE(kind.name);
        PageFixture f;
        FakeClock clock; // the other sections' waits take no time
        ScopedWorkingDirectory dir;
        // The reporter is set for the whole program, so it is taken away again at the end of each
        // round.
        installSectionErrorReport(); // as the main window does
        setRegisters(f.active);
        setRegisters(f.other);
        std::unique_ptr<SwitchPage> page(kind.create());
        page->show();
        const QString path = dir.file("saved.kcf");
        // Comparing with a QString compares the text; two plain char pointers would be compared by
        // address.
        IniFile(path).writeString(kind.name == QString("QoS Configuration") ? "QoS Config" : "Global Config", "value",
                                  "0x13"); // what both switches hold already

        f.network.clearLog();
        ConfigFiles::loadInto(loadTargetIdentity(kOther), path,
                              true); // not the active switch: the page stays as it was
        // A refresh of the page would read the active switch and leave a line with that address,
        // so its absence shows the page did nothing.
        for (const QString &line : f.network.log())
            EXPECT_TRUE(line.endsWith(f.at(kOther))) << line.toStdString();

        f.network.clearLog();
        ConfigFiles::loadInto(loadTargetIdentity(kActive), path, true);
        // The load sends traffic of its own first. Only the tail as long as one refresh is
        // compared: the last line for Global, the last three for QoS.
        EXPECT_EQ(f.network.log().mid(f.network.log().size() - kind.reads.size()),
                  withSwitch(kind.reads, f.at(kActive))); // the page's refresh comes last

        f.active.failOn(RegisterOp::Write, kind.name == QString("QoS Configuration") ? 0x0400 : 0x0607);
        ConfigFiles::loadInto(loadTargetIdentity(kActive), path, false);
        // The recorder has been running since the start of the round, so this also shows that the
        // two earlier loads raised no message.
        EXPECT_EQ(f.boxes.texts(), QStringList{"Set register error"});
        setSectionErrorReporter(nullptr);
    }
}

// Builds the pages the way the tree describes them, not by naming their classes. The cast looks at
// the real type behind the base pointer and gives null if the tree's entry builds something that
// is no SwitchPage.
TEST(GlobalQosPages, PageTreeBuildsBothPages) {
    for (const PageSpec &spec : pageTree()) {
        if (spec.caption != "Global Configuration" && spec.caption != "QoS Configuration")
            continue;
        std::unique_ptr<PropertyPage> page(createPage(spec));
        EXPECT_EQ(page->caption(), spec.caption);
        EXPECT_NE(qobject_cast<SwitchPage *>(page.get()), nullptr) << spec.caption.toStdString();
    }
}

// ---- QoS Configuration ------------------------------------------------------

TEST(QosConfigPage, ShowsTheSwitchSettings) {
    PageFixture f(26, 1);
    // The forced ports span two registers: 0x0401 holds sixteen ports and 0x0402 the remaining
    // ten. 0x0200 is bit 9 there, the 26th port, which is G2. The neighbour swap of variant 1
    // applies to port1 but leaves G2 where it is.
    f.active.with(0x0400, 0x0013).with(0x0401, 0x0002).with(0x0402, 0x0200);
    CpropConfig_QOS page;
    EXPECT_EQ(page.caption(), "QoS Configuration");
    page.show();
    EXPECT_EQ(f.choice(&page, "tosPriority"), "Enable");
    EXPECT_EQ(f.choice(&page, "dot1pPriority"), "Enable");
    EXPECT_EQ(f.choice(&page, "adaptedFlowControl"), "Disable");
    QComboBox *ratio = namedChild<QComboBox>(&page, "qosRatio");
    EXPECT_EQ(ratio->currentText(), "16:1");
    EXPECT_EQ(ratio->count(), 4);
    EXPECT_EQ(f.tickedPorts(&page), (QStringList{"port1", "G2"})); // chip port 1 is port1 with neighbours swapped
    EXPECT_TRUE(namedChild<QCheckBox>(&page, "forcedHigh_G1")->isEnabled());
}

TEST(QosConfigPage, UpdateWritesTheChoicesAndTheTickedPorts) {
    // One row is a switch layout, a set of clicks and the three writes that must result.
    struct Case {
        const char *what;
        int portCount, variant;
        // Runs on the shown page, after its first refresh has filled in the register values.
        std::function<void(CpropConfig_QOS &)> choose;
        // Expected writes in order, without the switch address.
        QStringList writes;
    };
    const Case cases[] = {
        {"all disabled, 1:0, None",
         26,
         0,
         [](CpropConfig_QOS &page) {
             for (const char *prefix : {"tosPriorityDisable", "dot1pPriorityDisable", "adaptedFlowControlDisable"})
                 clickNamed(&page, prefix);
             // The last of the four ratios. Together with the three Disable clicks it turns 0xFF13
             // into 0xFF18: bits 0 and 1 go off, bit 3 comes on, and bit 4 and the high byte stay.
             namedChild<QComboBox>(&page, "qosRatio")->setCurrentIndex(3);
             clickNamed(&page, "qosNoPorts");
         },
         {"write 0x0400 = 0xFF18", "write 0x0401 = 0x0000", "write 0x0402 = 0x0000"}},
        {"All on a 24-port switch ticks G1 and G2 too",
         24,
         0,
         [](CpropConfig_QOS &page) { clickNamed(&page, "qosAllPorts"); },
         {"write 0x0400 = 0xFF13", "write 0x0401 = 0xFFFF", "write 0x0402 = 0x03FF"}},
        {"port1 with neighbours swapped",
         26,
         1,
         [](CpropConfig_QOS &page) {
             // Clearing first leaves port1 as the one ticked box. With swapped neighbours it sits
             // on bit 1, hence 0x0002 where an unswapped switch would get 0x0001.
             clickNamed(&page, "qosNoPorts");
             clickNamed(&page, "forcedHigh_port1");
         },
         {"write 0x0400 = 0xFF13", "write 0x0401 = 0x0002", "write 0x0402 = 0x0000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PageFixture f(c.portCount, c.variant);
        // The high byte is filled so that an update which built the value from scratch, without
        // the bits read before, would be noticed.
        f.active.with(0x0400, 0xFF13).with(0x0401, 0x0000).with(0x0402, 0x0000);
        CpropConfig_QOS page;
        page.show();
        // The boxes can be ticked by hand on a 26-port switch alone. The All button ticks them
        // even while they are disabled, as the 24-port row shows with 0x03FF: eight ports and the
        // two gigabit ones.
        EXPECT_EQ(namedChild<QCheckBox>(&page, "forcedHigh_G1")->isEnabled(), c.portCount == 26);
        EXPECT_EQ(namedChild<QCheckBox>(&page, "forcedHigh_G2")->isEnabled(), c.portCount == 26);
        c.choose(page);
        f.network.clearLog();
        clickNamed(&page, "qosUpdate");
        QStringList writes;
        // Picks the writes out of the reads around them and cuts each line before the address.
        for (const QString &line : f.network.log())
            if (line.startsWith("write"))
                writes << line.section(" @", 0, 0);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(f.network.log().first(), "read 0x0400 -> 0xFF13" + f.at(kActive));
        EXPECT_EQ(f.network.log().size(), 1 + 3 + 3); // read, three writes, the refresh
        EXPECT_TRUE(f.boxes.shown().isEmpty());
    }
}

// G1 and G2 follow the switch shown, not the one shown first: otherwise a
// 26-port switch selected after a 24-port one could never change them.
TEST(QosConfigPage, GigabitBoxesFollowTheSwitchShown) {
    PageFixture f(24, 0);
    CpropConfig_QOS page;
    page.show();
    EXPECT_FALSE(namedChild<QCheckBox>(&page, "forcedHigh_G1")->isEnabled());
    // The layout alone would not be enough: activateAgain reads again when the identity has
    // changed, and the boxes are brought up to date with that.
    activeSwitch().setIdentity(kOther, kKey);
    activeSwitch().setPortLayout({0, 26});
    page.activateAgain();
    EXPECT_TRUE(namedChild<QCheckBox>(&page, "forcedHigh_G1")->isEnabled());
    EXPECT_TRUE(namedChild<QCheckBox>(&page, "forcedHigh_G2")->isEnabled());
    EXPECT_TRUE(namedChild<QCheckBox>(&page, "forcedHigh_port24")->isEnabled());
}

TEST(QosConfigPage, AFailedRefreshKeepsWhatWasShownBeforeIt) {
    PageFixture f;
    // The refresh applies each register as soon as it has been read, so a failure at the third
    // leaves the page half new. The test makes the shown state and the registers differ everywhere
    // to tell the two halves apart.
    f.active.with(0x0400, 0x0000).with(0x0401, 0x0000).with(0x0402, 0x0000);
    CpropConfig_QOS page;
    page.show();
    // Ticks the boxes on the page without an update, so the registers still hold 0 for the ports.
    clickNamed(&page, "qosAllPorts");
    f.active.with(0x0400, 0x0013).with(0x0401, 0x0001);
    // The last of the three reads. 0x0400 and 0x0401 have already been applied when it fails.
    f.active.failOn(RegisterOp::Read, 0x0402);
    clickNamed(&page, "qosRefresh");
    EXPECT_EQ(f.choice(&page, "tosPriority"), "Enable");
    EXPECT_EQ(namedChild<QComboBox>(&page, "qosRatio")->currentText(), "16:1");
    // port1 from 0x0401, port2..16 cleared by it, port17 onwards as before.
    EXPECT_TRUE(namedChild<QCheckBox>(&page, "forcedHigh_port1")->isChecked());
    EXPECT_FALSE(namedChild<QCheckBox>(&page, "forcedHigh_port16")->isChecked());
    EXPECT_TRUE(namedChild<QCheckBox>(&page, "forcedHigh_port17")->isChecked());
    EXPECT_TRUE(namedChild<QCheckBox>(&page, "forcedHigh_G2")->isChecked());
    EXPECT_EQ(f.boxes.texts(), QStringList{"get register error"});
}

TEST(QosConfigPage, UpdateFailuresEndTheUpdateWithoutRefresh) {
    struct Case {
        RegisterOp op;
        int reg;
        // Traffic including the failed line. The update goes read 0x0400, then write 0x0400,
        // 0x0401, 0x0402, so the step that fails gives 1 to 4 lines.
        int logLines;
        QString text;
    };
    for (const Case &c : {Case{RegisterOp::Read, 0x0400, 1, "get register error"},
                          Case{RegisterOp::Write, 0x0400, 2, "Set register error"},
                          Case{RegisterOp::Write, 0x0401, 3, "Set register error"},
                          Case{RegisterOp::Write, 0x0402, 4, "Set register error"}}) {
        SCOPED_TRACE(c.reg);
        PageFixture f;
        CpropConfig_QOS page;
        page.show();
        f.network.clearLog();
        f.active.failOn(c.op, c.reg);
        clickNamed(&page, "qosUpdate");
        EXPECT_EQ(f.network.log().size(), c.logLines);
        // With the failure as the last entry, neither a further write nor a refresh was sent.
        EXPECT_TRUE(f.network.log().last().contains("failed"));
        EXPECT_EQ(f.boxes.texts(), QStringList{c.text});
        EXPECT_EQ(f.boxes.shown()[0].caption, "error");
    }
}

TEST(GlobalQosPages, NothingHappensWhileNoSwitchIsDiscovered) {
    PageFixture f;
    // Overrides the 2 set by the fixture. The active identity remains set, so it is the count that
    // keeps the pages quiet.
    DiscoveredSwitchCount = 0;
    CpropConfig_Global global;
    CpropConfig_QOS qos;
    global.show();
    qos.show();
    clickNamed(&global, "globalUpdate");
    clickNamed(&qos, "qosUpdate");
    clickNamed(&qos, "qosRefresh");
    EXPECT_TRUE(f.network.log().isEmpty());
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

} // namespace
