// The Port Configuration page and the config port dialog offscreen, on a
// fake switch, driven through their object names.
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"
#include "core/program/ConfigFiles.h"
#include "core/base/ProgramState.h"
#include "dialogs/configPortDlg.h"
#include "pages/propConfig_Port.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WaitUntil.h"
#include "widgets/colorlistctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const MacAddress kMac = *MacAddress::fromText("0A:1B:2C:3D:4E:5F");

template <typename T>
T *child(QWidget *parent, const QString &name) {
    // ASSERT_* cannot be used in a function that returns a value, so a missing widget is recorded
    // with its object name and null is returned.
    T *widget = parent->findChild<T *>(name);
    EXPECT_TRUE(widget) << name.toStdString();
    return widget;
}

// Port boxes are numbered from 0 by user port, trunk boxes from 1 by group, so portBox 0 is port1
// while trunkBox 1 is Trunk1.
QCheckBox *portBox(QWidget *dialog, int u) { return child<QCheckBox>(dialog, QStringLiteral("portBox%1").arg(u)); }
QCheckBox *trunkBox(QWidget *dialog, int group) {
    return child<QCheckBox>(dialog, QStringLiteral("trunkBox%1").arg(group));
}

class PortConfigGui : public ::testing::Test {
protected:
    // The count has to be above 0 before OK is pressed, because the dialog's OK does nothing while
    // no switch is discovered. The layout is the port map variant followed by the port count.
    void SetUp() override {
        activeSwitch().setIdentity(kMac, 0x1234);
        activeSwitch().setPortLayout({0, 26});
        DiscoveredSwitchCount = 1;
    }
    void setLayout(int variant, int ports) { activeSwitch().setPortLayout({variant, ports}); }
    QStringList itemsOf(QComboBox *list) const {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }

    ProgramStateGuard guard;
    // Page and dialog are not handed this network, so the fake takes the place of the library the
    // program itself uses. Their reads and writes then show up in its log.
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    FakeClock clock{&network};
    FakeSwitch &sw = network.add(kMac);
    MessageBoxRecorder boxes;
};

TEST_F(PortConfigGui, DialogControlsFollowThePortCountAndThePortMap) {
    struct Case {
        int ports;
        int variant;
        QString trunk1;
        QString trunk3;
        int speedItems;
    };
    // Trunk labels list the user ports behind a group's chip ports, so the swapped map turns 1,2
    // into 2,1. Without the two G ports the 1000 Full entry is missing, which leaves four speeds.
    for (const Case &c : {Case{26, 0, "Trunk1 (port 1,2)", "Trunk3 (port 5,6,7,8)", 5},
                          Case{24, 1, "Trunk1 (port 2,1)", "Trunk3 (port 6,5,8,7)", 4}}) {
        SCOPED_TRACE(c.ports);
        setLayout(c.variant, c.ports);
        // Has to be set before the dialog is built, because the constructor reads the groups and
        // ticks the boxes from them.
        sw.setReg(0x0307, 0xFF84); // groups 3 and 8
        CConfigPortDlg dialog(activeSwitchForOperation());
        EXPECT_EQ(dialog.windowTitle(), "config port");
        EXPECT_EQ(portBox(&dialog, 0)->text(), "port1");
        EXPECT_EQ(portBox(&dialog, 23)->text(), "port24");
        EXPECT_EQ(portBox(&dialog, 24)->text(), "G1");
        EXPECT_EQ(portBox(&dialog, 24)->isEnabled(), c.ports == 26);
        EXPECT_EQ(portBox(&dialog, 25)->isEnabled(), c.ports == 26);
        EXPECT_EQ(trunkBox(&dialog, 8)->isEnabled(), c.ports == 26);
        EXPECT_EQ(trunkBox(&dialog, 1)->text(), c.trunk1);
        EXPECT_EQ(trunkBox(&dialog, 3)->text(), c.trunk3);
        EXPECT_EQ(trunkBox(&dialog, 8)->text(), "Trunk8 (port G1,G2)");
        // Box 8 is ticked even on 24 ports, where it is disabled: the tick follows the register,
        // not the port count.
        for (int group = 1; group <= 8; ++group)
            EXPECT_EQ(trunkBox(&dialog, group)->isChecked(), group == 3 || group == 8) << group;
        QComboBox *speed = child<QComboBox>(&dialog, "speedList");
        EXPECT_EQ(itemsOf(speed),
                  QStringList({"10 Half", "10 Full", "100 Half", "100 Full", "1000 Full"}).mid(0, c.speedItems));
        // An item's position is the code written to the register, so the order matters: 1M bps at
        // index 4 is Tx code 4.
        EXPECT_EQ(itemsOf(child<QComboBox>(&dialog, "txBandwidthList")),
                  QStringList({"no", "128K bps", "256K bps", "512K bps", "1M bps", "2M bps", "4M bps", "8M bps"}));
        EXPECT_TRUE(child<QRadioButton>(&dialog, "enableRadio")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(&dialog, "pauseRadio0")->isChecked());

        // All ticks the ports of this switch only; None clears them.
        child<QPushButton>(&dialog, "allPorts")->click();
        // Goes through all 26 boxes whatever the port count, so that on 24 ports the two disabled
        // ones are checked to stay clear.
        for (int u = 0; u < 26; ++u)
            EXPECT_EQ(portBox(&dialog, u)->isChecked(), u < c.ports) << u;
        child<QPushButton>(&dialog, "noPorts")->click();
        for (int u = 0; u < 26; ++u)
            EXPECT_FALSE(portBox(&dialog, u)->isChecked()) << u;
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

TEST_F(PortConfigGui, OkWithAFailureReportsItAndStaysOpenUntilASecondOkSucceeds) {
    struct Case {
        RegisterOp op;
        int reg;
        QString text;
    };
    // The failures hit the first read, a write in the middle and the read before the last write.
    // The message depends on whether a read or a write failed, not on the register.
    const Case cases[] = {{RegisterOp::Read, 0x0608, "get register error"},
                          {RegisterOp::Write, 0x020A, "Set register error"},
                          {RegisterOp::Read, 0x0307, "get register error"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reg);
        boxes.clear();
        // The previous case left group 2 on. Without this reset its box would start ticked and the
        // click below would clear it.
        sw.setReg(0x0307, 0);
        CConfigPortDlg dialog(activeSwitchForOperation());
        dialog.show();
        portBox(&dialog, 0)->setChecked(true);
        // This box selects the enable state as something to change; the radio button only says to
        // what. The bandwidth box and its list work together in the same way.
        child<QCheckBox>(&dialog, "portEnabledBox")->setChecked(true);
        child<QRadioButton>(&dialog, "disableRadio")->setChecked(true);
        child<QCheckBox>(&dialog, "txBandwidthBox")->setChecked(true);
        child<QComboBox>(&dialog, "txBandwidthList")->setCurrentIndex(4);
        trunkBox(&dialog, 2)->click();
        // Set only after the dialog is built, because the constructor's own read of 0x0307 would
        // otherwise use up the failure meant for OK.
        sw.failOn(c.op, c.reg);
        network.clearLog();
        child<QPushButton>(&dialog, "okButton")->click();
        ASSERT_EQ(boxes.texts(), QStringList{c.text});
        EXPECT_EQ(boxes.shown()[0].caption, "error");
        EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(sw.reg(0x0307), 0); // nothing after the failure

        // The failure is used up, so the second OK runs the whole change again from the first
        // register and closes the dialog.
        child<QPushButton>(&dialog, "okButton")->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(sw.reg(0x0608) & 1, 1);
        // 0x70 masks the three Tx bits of port 1; list index 4 arrives there as 4 * 0x10 = 0x40.
        EXPECT_EQ(sw.reg(0x020A) & 0x70, 0x40);
        EXPECT_EQ(sw.reg(0x0307), 0x02);
    }
}

TEST_F(PortConfigGui, OkDoesNothingWhileNoSwitchIsDiscovered) {
    CConfigPortDlg dialog(activeSwitchForOperation());
    dialog.show();
    // Cleared only after the dialog is open, so it is OK itself that must look at the count.
    // Cancel still closes the dialog.
    DiscoveredSwitchCount = 0;
    network.clearLog();
    child<QPushButton>(&dialog, "okButton")->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(network.log().isEmpty());
    child<QPushButton>(&dialog, "cancelButton")->click();
    EXPECT_FALSE(dialog.isVisible());
}

// OK writes only the trunk groups whose boxes the user changed, read and
// written at OK time: a lost reply to the dialog's first read must not clear
// groups the user never saw, nor may OK undo what changed on the switch since.
TEST_F(PortConfigGui, OkWritesOnlyTheTrunkGroupsTheUserChanged) {
    // No port or other setting is chosen in these cases, so the log of OK holds trunk operations
    // or nothing.
    struct Case {
        const char *name;
        int atOpen; // 0x0307 when the dialog opens
        bool firstReadFails;
        QList<int> clicks; // trunk boxes clicked, in order
        int atOk;          // 0x0307 when OK is pressed
        QStringList log;   // of OK
    };
    const Case cases[] = {
        {"read failed, no box changed: not written", 0xF043, true, {}, 0xF043, {}},
        {"read failed, group 3 ticked: only its bit",
         0xF043,
         true,
         {3},
         0xF043,
         {"read 0x0307 -> 0xF043", "write 0x0307 = 0xF047"}},
        {"read failed, groups 3 and 4 ticked",
         0xF043,
         true,
         {3, 4},
         0xF043,
         {"read 0x0307 -> 0xF043", "write 0x0307 = 0xF04F"}},
        {"read failed, group 3 ticked and cleared again: no change", 0xF043, true, {3, 3}, 0xF043, {}},
        {"group 2 cleared; group 8 switched on since the dialog opened stays",
         0x0043,
         false,
         {2},
         0x00C3,
         {"read 0x0307 -> 0x00C3", "write 0x0307 = 0x00C1"}},
        {"no box changed: groups switched off since the dialog opened stay off", 0x0043, false, {}, 0x0000, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sw.setReg(0x0307, c.atOpen);
        // Set before the dialog is built, so that the failure hits the constructor's read and not
        // the one OK makes.
        if (c.firstReadFails)
            sw.failOn(RegisterOp::Read, 0x0307);
        CConfigPortDlg dialog(activeSwitchForOperation());
        // After a failed first read all eight boxes start clear, and that state is what later
        // clicks are compared with.
        for (int group = 1; group <= 8; ++group)
            EXPECT_EQ(trunkBox(&dialog, group)->isChecked(), !c.firstReadFails && ((c.atOpen >> (group - 1)) & 1))
                << group;
        for (int group : c.clicks)
            trunkBox(&dialog, group)->click();
        // Changes the switch behind the open dialog. For the group 2 case OK must start from
        // 0x00C3 and take away 0x02, giving 0x00C1; starting from the value at opening would lose
        // group 8.
        sw.setReg(0x0307, c.atOk);
        network.clearLog();
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(network.log(), c.log);
        EXPECT_TRUE(boxes.shown().isEmpty()); // the failed first read is not reported
    }
}

TEST_F(PortConfigGui, PageListsThePortsAndReportsFailedReadsWithTheirTexts) {
    sw.setReg(0x0608, 0x0001);
    sw.setReg(0x0307, 0x0001);
    CpropConfig_Port page;
    // Both ways of refreshing are tried while the page is hidden, and neither may touch the
    // switch.
    page.refresh(); // never shown: nothing is read
    configSections().refreshPages();
    EXPECT_TRUE(network.log().isEmpty());

    page.show();
    CColorListCtrl *list = child<CColorListCtrl>(&page, "portConfigList");
    ASSERT_EQ(list->rowCount(), 26);
    // For 26 ports that is two enable registers, the trunk register and three blocks of 13 pairs:
    // 3 + 39 = 42.
    EXPECT_EQ(network.log().size(), 42); // one refresh for the first showing
    EXPECT_EQ(list->cellText(0, 1), "disable");
    EXPECT_EQ(list->cellTextColor(0, 1), CColorListCtrl::RED);
    EXPECT_EQ(list->cellText(1, 6), "trunk1");
    EXPECT_EQ(list->cellTextColor(1, 6), CColorListCtrl::BLUE);
    EXPECT_EQ(list->cellTextColor(2, 1), CColorListCtrl::DEF_TEXT);

    struct Case {
        int reg;
        QString text;
        QString caption;
        int rows;
    };
    // The two enable registers have texts of their own, with different spellings of the MAC
    // address, and are compared to the last blank; the other failures share one text. A failure
    // before the link registers empties a list that had 26 rows, while 0x061A is a link register
    // and the rows stay.
    const Case cases[] = {{0x0608, "MAC= 0A:1B:2C:3D:4E:5F address=0x608 ", "get register error", 0},
                          {0x0609, "MAC:a:1b:2c:3d:4e:5f address=0x609 ", "get register error", 0},
                          {0x060A, "get register error", "error", 0},
                          {0x061A, "get register error", "error", 26}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reg);
        boxes.clear();
        sw.failOn(RegisterOp::Read, c.reg);
        page.refresh();
        ASSERT_EQ(boxes.texts(), QStringList{c.text});
        EXPECT_EQ(boxes.shown()[0].caption, c.caption);
        EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(list->rowCount(), c.rows);
    }

    // A load into the active switch refreshes the page.
    sw.setReg(0x0307, 0);
    // The last failure is used up by now and the page is visible, so this refresh succeeds and
    // shows port 2 without its group.
    configSections().refreshPages();
    EXPECT_EQ(list->cellText(1, 6), "None");
}

TEST_F(PortConfigGui, ConfigButtonRefreshesAfterOkOnly) {
    CpropConfig_Port page;
    page.show();
    // Cancel goes first, while the limit is still unset, so the no in the list proves that nothing
    // was written.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        network.clearLog();
        // Has to be registered before the click, because the click does not return until the modal
        // dialog is closed.
        onNextModal([ok](QWidget *dialog) {
            portBox(dialog, 4)->setChecked(true);
            child<QCheckBox>(dialog, "rxBandwidthBox")->setChecked(true);
            child<QComboBox>(dialog, "rxBandwidthList")->setCurrentIndex(7);
            child<QPushButton>(dialog, ok ? "okButton" : "cancelButton")->click();
        });
        child<QPushButton>(&page, "portConfigButton")->click();
        // Cancel: the trunk read of the dialog only; OK: its 14 operations (no trunk
        // group changed) and a refresh.
        EXPECT_EQ(network.log().size(), ok ? 1 + 13 + 1 + 42 : 1);
        // Row 4 is port 5 and column 3 its Rx limit; list index 7 is 8M bps.
        EXPECT_EQ(page.portList()->cellText(4, 3), ok ? "8M bps" : "no");
    }
}

// The dialog starts with the ports of the rows the user selected ticked:
// row u is user port u whatever the port map; no selection ticks none.
TEST_F(PortConfigGui, ConfigStartsWithTheSelectedRowsPortsTicked) {
    struct Case {
        const char *name;
        int variant;
        int ports;
        QList<int> rows; // selected, in the order clicked
    };
    const Case cases[] = {
        {"two rows, identity map", 0, 26, {2, 5}},
        {"neighbours swapped: the row's port, not its chip port", 1, 26, {0, 25}},
        {"24 ports, the last row", 0, 24, {23}},
        {"nothing selected", 0, 26, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setLayout(c.variant, c.ports);
        CpropConfig_Port page;
        page.show();
        CColorListCtrl *list = page.portList();
        ASSERT_EQ(list->rowCount(), c.ports);
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Adds the row to the selection instead of replacing it, so several rows stay selected
        // together.
        for (int row : c.rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QList<int> ticked;
        // Capturing the local list by reference works because the dialog opens and closes within
        // the click below. Cancel keeps the case from writing to the switch.
        onNextModal([&](QWidget *dialog) {
            for (int u = 0; u < 26; ++u)
                if (portBox(dialog, u)->isChecked())
                    ticked << u;
            child<QPushButton>(dialog, "cancelButton")->click();
        });
        child<QPushButton>(&page, "portConfigButton")->click();
        QList<int> expected = c.rows;
        // The ticked ports are collected in rising order, so the rows are sorted to compare them
        // whatever order they were selected in.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ticked, expected);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
