// The VLAN pages and dialogs offscreen on a fake switch, driven through their
// object names: the list and its worker refresh, Add, Edit, Delete and their
// selection, the Config Vlan dialog's checks, Save Vlan's outcomes and its
// wait for a running refresh, the port tagging dialogs, the VLAN control
// page, failed writes told without a success line, and a configuration load
// into the active switch.
#include "core/base/ProgramState.h"
#include "core/base/UiThread.h"
#include "core/program/ConfigFiles.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"
#include "dialogs/PortTagCtrlDlg.h"
#include "dialogs/TagDlg.h"
#include "dialogs/configVlanDlg.h"
#include "mainwindow/PageTree.h"
#include "pages/propConfig_Vlan.h"
#include "pages/propConfig_VlanConfig.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WaitUntil.h"
#include "support/WidgetDriver.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/WriteReport.h"
#include "widgets/colorlistctrl.h"

#include "Gate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Checks the VLAN pages and dialogs against one fake switch, from the click to the register. A
// test sets registers in VlanFixture, opens a page or dialog, presses its controls by object name
// and compares the rows shown, the message boxes and the network's log, whose order of reads and
// writes is part of the expectation. The VLAN list is read on a worker, so a test waits until the
// page is idle before looking at rows. Modal dialogs block the click that opens them, so their
// handlers are installed beforehand.
const MacAddress kMac = testMac("02:00:00:00:60:01");
const MacAddress kOther = testMac("02:00:00:00:60:02");

// An entry takes three registers: ports 1-16, then ports 17-24 with G1 and G2, then the VLAN ID.
// Entry 2 starts at 0x031D + 6 = 0x0323, so its ID is at 0x0325; entry 31 starts at 0x037A.
int lowOf(int entry) { return 0x031D + 3 * entry; }

// Makes the fake switch the active one for the length of a test. The guard is declared first and
// so destroyed last, after the network; sw refers to the switch inside network and must not
// outlive it.
struct VlanFixture {
    ProgramStateGuard state;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    FakeClock clock{&network};
    MessageBoxRecorder boxes;
    FakeSwitch &sw = network.add(kMac);

    // A count of 24 leaves out G1 and G2. Variant 1 swaps neighbouring ports, so the first row of
    // a port list belongs to chip port 1, counted from 0.
    explicit VlanFixture(int portCount = 26, int variant = 0) {
        activeSwitch().setIdentity(kMac, 0x1234);
        activeSwitch().setPortLayout({variant, portCount});
        // With a count of 0 the Config Vlan dialog neither reads nor writes and a save reports an
        // error, so tests need a discovered switch unless that is their subject.
        DiscoveredSwitchCount = 1;
        sw.setReg(0x0006, 0x0040); // the table was set up before
    }
    // Bit 0 of low is port 1 and bit 0 of high is port 17; bits 8 and 9 of high are G1 and G2. An
    // id of 0 makes a port based entry, another value a tag based one.
    void setEntry(int e, int low, int high, int id) {
        sw.setReg(lowOf(e), low);
        sw.setReg(lowOf(e) + 1, high);
        sw.setReg(lowOf(e) + 2, id);
    }
    // Failed writes are logged with the same first word, so they are part of the result too.
    QStringList writes() const {
        QStringList out;
        for (const QString &line : network.log())
            if (line.startsWith("write"))
                out << line;
        return out;
    }
};

QStringList rows(CColorListCtrl *list) {
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->cellText(row, column);
        out << cells.join('|');
    }
    return out;
}

// Sets the current index together with the selection, as a click would; the old selection is
// dropped and the whole row is taken.
void selectRow(CColorListCtrl *list, int row) {
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// As a user does it: the first click presses the row, the second is the double-click.
void doubleClickRow(CColorListCtrl *list, int row) {
    // visualRect gives viewport coordinates, which is why the clicks go to the viewport. The list
    // has to be shown and laid out, with the row in view, for the point to hit it.
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QList<int> selectedRows(CColorListCtrl *list) {
    QList<int> out;
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        out << index.row();
    return out;
}

// A shown page whose first list refresh has ended.
template <typename Page>
std::unique_ptr<Page> shownPage() {
    auto page = std::make_unique<Page>();
    page->resize(900, 500);
    page->show();
    // Showing the page starts the read on its worker. Without this wait the rows could still be
    // missing, and the refresh could mix its reads into a log the test has just cleared.
    page->waitUntilIdle();
    return page;
}

// Closes every modal dialog that opens while it lives, counting them.
class ModalCounter {
public:
    ModalCounter() {
        // A modal dialog keeps the opening click from returning, but its own event loop still
        // serves timers. The timer can therefore close the dialog from inside that loop, and the
        // count is final once the click has returned.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The visibility test keeps a dialog that is already closed from being counted a
            // second time.
            if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                ++count_;
                modal->close();
            }
        });
        timer_.start(10);
    }
    int count() const { return count_; }

private:
    QTimer timer_;
    int count_ = 0;
};

// The port boxes carry their object names by port: port1 to port24, then G1 and G2.
QCheckBox *portBox(QWidget *dialog, const QString &label) { return namedChild<QCheckBox>(dialog, label); }

// ---- The VLAN table page ----------------------------------------------------

TEST(VlanPage, ListsTheUserEntriesReadOnItsWorker) {
    VlanFixture f;
    f.setEntry(1, 0x0007, 0x0200, 0x0000); // ports 1-3, G2
    f.setEntry(4, 0x0000, 0x0100, 0x0064); // G1, VLAN ID 100
    // Bit 15 of low is port 16. Only twelve bits of the ID are shown: 0x1FFF gives 0x0FFF, which
    // is 4095.
    f.setEntry(9, 0x8000, 0x0000, 0x1FFF); // port 16, VLAN ID 4095
    auto page = shownPage<CpropConfig_Vlan>();
    EXPECT_EQ(page->caption(), "Vlan Configuration");
    QStringList headers;
    for (int column = 0; column < 4; ++column)
        headers << page->vlanList()->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Vlan No.", "Port/Tag Base Vlan", "Vlan ID", "Port## (Vlan Member)"}));
    EXPECT_EQ(rows(page->vlanList()), (QStringList{"Vlan1|Port Base Vlan|NA|1,2,3,G2", "Vlan4|Tag Base Vlan|100|G1",
                                                   "Vlan9|Tag Base Vlan|4095|16"}));
    EXPECT_TRUE(f.boxes.shown().isEmpty());

    // Shown again for the same switch: nothing is read.
    f.network.clearLog();
    // The cleared log makes a single new read visible; an empty one means the page kept what it
    // had for this switch.
    page->activateAgain();
    page->waitUntilIdle();
    EXPECT_TRUE(f.network.log().isEmpty());

    // A failed read keeps the rows before it, without a message.
    f.sw.failOn(RegisterOp::Read, lowOf(9));
    clickNamed(page.get(), "vlanRefresh");
    page->waitUntilIdle();
    EXPECT_EQ(rows(page->vlanList()).size(), 2);
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

TEST(VlanPage, AddOpensTheFirstFreeEntryAndAppendsItsRow) {
    VlanFixture f;
    f.setEntry(1, 0x0001, 0x0000, 0x0000);
    f.setEntry(2, 0x0002, 0x0000, 0x0000);
    auto page = shownPage<CpropConfig_Vlan>();
    QString caption;
    // Add runs its dialog modally, so the handler must be installed before the click. It ticks
    // ports 5 and 6, which are bits 4 and 5 of the low register: 0x0030.
    onNextModal([&](QWidget *dialog) {
        caption = dialog->windowTitle();
        portBox(dialog, "port5")->click();
        portBox(dialog, "port6")->click();
        clickNamed(dialog, "okButton");
    });
    f.network.clearLog();
    clickNamed(page.get(), "addVlan");
    EXPECT_EQ(caption, "Config Vlan 3");
    // The dialog writes the ID register first, then low and high. Entry 3 starts at 0x0326, so its
    // ID goes to 0x0328.
    EXPECT_EQ(f.writes(), (QStringList{"write 0x0328 = 0x0000", "write 0x0326 = 0x0030", "write 0x0327 = 0x0000"}));
    EXPECT_EQ(rows(page->vlanList()).last(), "Vlan3|Port Base Vlan|NA|5,6");
    EXPECT_TRUE(f.boxes.shown().isEmpty());

    // A full table: no dialog, no message, no row.
    for (int e = 1; e <= 31; ++e)
        f.setEntry(e, 0x0000, 0x0001, 0);
    ModalCounter modals;
    clickNamed(page.get(), "addVlan");
    EXPECT_EQ(modals.count(), 0);
    EXPECT_EQ(rows(page->vlanList()).size(), 3);
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

TEST(VlanPage, EditShowsTheEntryAndRewritesItsRow) {
    VlanFixture f;
    f.setEntry(3, 0x0001, 0x0000, 0x0000);
    f.setEntry(4, 0x0000, 0x0100, 0x0064);
    auto page = shownPage<CpropConfig_Vlan>();
    CColorListCtrl *list = page->vlanList();

    {
        // Nothing selected: nothing happens.
        ModalCounter none;
        clickNamed(page.get(), "editVlan");
        EXPECT_EQ(none.count(), 0);
    }

    // The second row is Vlan4, the tag based entry; row numbers are not entry numbers.
    selectRow(list, 1);
    QStringList shown;
    onNextModal([&](QWidget *dialog) {
        shown << dialog->windowTitle()
              << (namedChild<QRadioButton>(dialog, "tagBaseRadio")->isChecked() ? "tag" : "port")
              << namedChild<QLineEdit>(dialog, "vlanIdEdit")->text();
        // Collects the ticked boxes after caption, kind and ID, so one comparison also proves that
        // no port besides G1 was ticked when the dialog opened.
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            if (box->isChecked())
                shown << box->text();
        namedChild<QLineEdit>(dialog, "vlanIdEdit")->setText("200");
        portBox(dialog, "port2")->click();
        clickNamed(dialog, "okButton");
    });
    doubleClickRow(list, 1);
    EXPECT_EQ(shown, (QStringList{"Config Vlan 4", "tag", "100", "G1"}));
    EXPECT_EQ(rows(list), (QStringList{"Vlan3|Port Base Vlan|NA|1", "Vlan4|Tag Base Vlan|200|2,G1"}));

    // The row cannot be read again: the message, and the row as it was.
    f.sw.failOn(RegisterOp::Read, lowOf(4) + 2, 2); // the dialog's read passes, the page's fails
    onNextModal([](QWidget *dialog) { clickNamed(dialog, "okButton"); });
    clickNamed(page.get(), "editVlan");
    EXPECT_EQ(f.boxes.texts(), QStringList{"get register error"});
    EXPECT_EQ(rows(list).last(), "Vlan4|Tag Base Vlan|200|2,G1");
}

TEST(VlanPage, DeleteSelectsTheRowThatTookItsPlace) {
    VlanFixture f;
    // Bit e of low is port e + 1, so the entries 2, 5 and 9 hold ports 3, 6 and 10.
    for (int e : {2, 5, 9})
        f.setEntry(e, 1 << e, 0x0000, 0x0000);
    auto page = shownPage<CpropConfig_Vlan>();
    CColorListCtrl *list = page->vlanList();

    // Row 1 is Vlan5, whose registers start at 0x031D + 15 = 0x032C.
    selectRow(list, 1);
    f.network.clearLog();
    clickNamed(page.get(), "deleteVlan");
    // The whole log is compared, not just the writes: Delete clears the three registers in
    // ascending order and reads nothing before or after.
    EXPECT_EQ(f.network.log(),
              (QStringList{"write 0x032C = 0x0000", "write 0x032D = 0x0000", "write 0x032E = 0x0000"}));
    EXPECT_EQ(rows(list), (QStringList{"Vlan2|Port Base Vlan|NA|3", "Vlan9|Port Base Vlan|NA|10"}));
    // Vlan9 has moved up to row 1 and is selected there, so a second Delete without another click
    // removes it.
    EXPECT_EQ(selectedRows(list), QList<int>{1});
    EXPECT_EQ(list->currentIndex().row(), 1);

    // The last row: nothing takes its place.
    clickNamed(page.get(), "deleteVlan");
    EXPECT_EQ(rows(list), QStringList{"Vlan2|Port Base Vlan|NA|3"});
    EXPECT_TRUE(selectedRows(list).isEmpty());

    // Nothing selected: nothing written.
    f.network.clearLog();
    clickNamed(page.get(), "deleteVlan");
    EXPECT_TRUE(f.network.log().isEmpty());

    // A failed write: the message, and the row stays.
    selectRow(list, 0);
    // Delete writes low first, so the failure hits its second write. The row may go only when the
    // whole delete has succeeded.
    f.sw.failOn(RegisterOp::Write, lowOf(2) + 1);
    clickNamed(page.get(), "deleteVlan");
    EXPECT_EQ(f.boxes.texts(), QStringList{"Set register error"});
    EXPECT_EQ(rows(list).size(), 1);
    EXPECT_TRUE(f.boxes.shown().first().icon == QMessageBox::Warning);
}

TEST(VlanPage, SaveVlanTellsItsOutcome) {
    // The outcomes share one arrangement of two overlapping port based VLANs; arrange changes only
    // what leads to the text, caption and icon expected.
    struct Case {
        const char *name;
        std::function<void(VlanFixture &)> arrange;
        QString text;
        QString caption;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"the worked example", [](VlanFixture &) {}, "Save vlan ok!!", "Success", QMessageBox::NoIcon},
        {"a collision", [](VlanFixture &f) { f.setEntry(31, 0x0200, 0, 0); },
         "Save Vlan needs Vlan31 for ports that are in more than one port base vlan, but it is in use. Nothing was "
         "saved: delete or move that vlan, then save again.",
         "error", QMessageBox::Warning},
        {"a failed read", [](VlanFixture &f) { f.sw.failOn(RegisterOp::Read, lowOf(2) + 2); }, "set/get register error",
         "error", QMessageBox::Warning},
        {"a failed write", [](VlanFixture &f) { f.sw.failOn(RegisterOp::Write, 0x0311); }, "set/get register error",
         "error", QMessageBox::Warning},
        {"no switch discovered", [](VlanFixture &) { DiscoveredSwitchCount = 0; }, "set/get register error", "error",
         QMessageBox::Warning},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VlanFixture f;
        f.setEntry(1, 0x0FFF, 0x0000, 0x0000); // ports 1-12
        // Port 12 is in both entries: bit 11 is set in 0x0FFF as well as in 0xF800. Such a shared
        // port is what makes the save need entry 31.
        f.setEntry(2, 0xF800, 0x00FF, 0x0000); // ports 12-24
        auto page = shownPage<CpropConfig_Vlan>();
        const QStringList listed = rows(page->vlanList());
        // Done after the page has read its list. A failure set earlier would be met by the refresh
        // instead of the save, and the used entry 31 would show up in the rows kept for
        // comparison.
        c.arrange(f);
        clickNamed(page.get(), "saveVlan");
        // The click does not promise a finished save, so the test waits for the box that tells the
        // outcome, and then for the page to be idle, before it looks at list and buttons.
        ASSERT_TRUE(waitUntil([&] { return !f.boxes.shown().isEmpty(); }));
        page->waitUntilIdle();
        ASSERT_EQ(f.boxes.shown().size(), 1);
        EXPECT_EQ(f.boxes.shown()[0].text, c.text);
        EXPECT_EQ(f.boxes.shown()[0].caption, c.caption);
        EXPECT_EQ(f.boxes.shown()[0].icon, c.icon);
        EXPECT_EQ(rows(page->vlanList()), listed) << "a save does not change the list";
        EXPECT_TRUE(namedChild<QPushButton>(page.get(), "saveVlan")->isEnabled());
        EXPECT_TRUE(namedChild<QPushButton>(page.get(), "addVlan")->isEnabled());
        if (c.caption == "Success") {
            // One register holds the PVID entries of two ports, the lower port in the low byte.
            // Here port 11 keeps entry 1, and port 12, being in both VLANs, gets entry 31, which
            // is 0x1F.
            EXPECT_EQ(f.sw.reg(0x0311), 0x1F01);
            // Low register of entry 31: the ports of both VLANs together, 0x0FFF | 0xF800 =
            // 0xFFFF.
            EXPECT_EQ(f.sw.reg(0x037A), 0xFFFF);
            EXPECT_EQ(f.sw.reg(0x0006), 0x1E40);
            // High register of entry 0. Bits 8 and 9 are G1 and G2, the two ports that belong to
            // neither VLAN.
            EXPECT_EQ(f.sw.reg(0x031E), 0x0300);
        }
    }
}

TEST(VlanPage, SaveVlanWaitsForARunningRefreshToEnd) {
    VlanFixture f;
    f.setEntry(1, 0x0003, 0x0000, 0x0000);
    kelvtest::Gate gate(false); // holds the worker inside its first read until opened
    f.network.afterRead = [&](int) {
        // Only reads on the worker are held. A read on the UI thread would otherwise block the
        // thread that has to open the gate.
        if (!isUiThread())
            gate.passThrough();
    };
    CpropConfig_Vlan page;
    page.show(); // the refresh starts and stops at its first read
    ASSERT_TRUE(waitUntil([&] { return gate.someoneWaits(); }));
    EXPECT_TRUE(page.isBusy());
    // Queued before the click, because the click waits for the held refresh. The timer fires from
    // the events served during that wait; without it the gate would stay shut and the click would
    // not return.
    QTimer::singleShot(0, &page, [&] { gate.letThrough(); }); // while Save Vlan waits
    clickNamed(&page, "saveVlan");
    ASSERT_TRUE(waitUntil([&] { return !f.boxes.shown().isEmpty(); }));
    page.waitUntilIdle();
    EXPECT_EQ(f.boxes.texts(), QStringList{"Save vlan ok!!"});
    EXPECT_EQ(rows(page.vlanList()), QStringList{"Vlan1|Port Base Vlan|NA|1,2"});

    // The refresh's reads (system register, 31 entries, one VLAN ID), then the save's.
    const QStringList log = f.network.log();
    // The ID is read only for an entry that has ports, and entry 1 is the only one here. That
    // makes 1 + 62 + 1 = 64 reads, so log[64] is the first access of the save.
    const qsizetype refreshReads = 1 + 31 * 2 + 1;
    ASSERT_GT(log.size(), refreshReads);
    for (qsizetype i = 0; i < refreshReads; ++i)
        EXPECT_TRUE(log[i].startsWith("read")) << log[i].toStdString();
    EXPECT_EQ(log[refreshReads], "read 0x0006 -> 0x0040") << "the save starts after the refresh ended";
}

TEST(VlanPage, LoadIntoTheActiveSwitchRefreshesTheList) {
    VlanFixture f;
    ScopedWorkingDirectory dir;
    auto page = shownPage<CpropConfig_Vlan>();
    EXPECT_TRUE(rows(page->vlanList()).isEmpty());
    const QString path = dir.file("saved.kcf");
    // The keys in the file count from 1 and the entries from 0: PostList1_6 and VlanId6 belong to
    // Vlan5. The value 0x10 is bit 4, which is port 5.
    IniFile(path).writeStrings({{"Vlan Config", "PostList1_6", "0x10"}, {"Vlan Config", "VlanId6", "0x7"}});
    restoreBuiltInSections();
    ASSERT_TRUE(ConfigFiles::loadInto(loadTargetIdentity(kMac), path, true));
    // The load makes the open page read again on its worker, with no click on Refresh.
    page->waitUntilIdle();
    EXPECT_EQ(rows(page->vlanList()), QStringList{"Vlan5|Tag Base Vlan|7|5"});
}

TEST(VlanPage, PageTreeBuildsBothVlanPages) {
    for (const PageSpec &spec : pageTree()) {
        if (spec.caption != "Vlan Configuration" && spec.caption != "Vlan Control")
            continue;
        std::unique_ptr<PropertyPage> page(createPage(spec));
        EXPECT_EQ(page->caption(), spec.caption);
        // The cast gives null for a page that is not derived from SwitchPage.
        EXPECT_NE(qobject_cast<SwitchPage *>(page.get()), nullptr) << spec.caption.toStdString();
    }
}

// ---- The Config Vlan dialog -------------------------------------------------

TEST(ConfigVlanDialog, ControlsFollowThePortCountAndTheKindChosen) {
    for (int ports : {24, 26}) {
        SCOPED_TRACE(ports);
        VlanFixture f(ports);
        // Entry 7 is empty in the fake switch, so the dialog opens as port based with no port
        // ticked.
        CConfigVlanDlg dialog(7, activeSwitchForOperation());
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Config Vlan 7");
        EXPECT_EQ(portBox(&dialog, "G1")->isEnabled(), ports == 26);
        EXPECT_EQ(portBox(&dialog, "G2")->isEnabled(), ports == 26);
        EXPECT_TRUE(namedChild<QRadioButton>(&dialog, "portBaseRadio")->isChecked());
        QLineEdit *id = namedChild<QLineEdit>(&dialog, "vlanIdEdit");
        EXPECT_FALSE(id->isEnabled());
        EXPECT_EQ(id->accessibleName(), "Vlan ID");

        clickNamed(&dialog, "tagBaseRadio");
        EXPECT_TRUE(id->isEnabled());
        id->setText("12");
        clickNamed(&dialog, "portBaseRadio");
        EXPECT_FALSE(id->isEnabled());
        // Going back to port based only disables the field, so a user who changes the kind twice
        // does not lose the ID.
        EXPECT_EQ(id->text(), "12") << "the text stays";

        clickNamed(&dialog, "allPorts");
        int ticked = 0;
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
            ticked += box->isChecked();
        // With 24 ports the G1 and G2 boxes exist but are disabled, and the button for all ports
        // has to leave them unticked; the count would be 26 otherwise.
        EXPECT_EQ(ticked, ports);
        clickNamed(&dialog, "noPorts");
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
            EXPECT_FALSE(box->isChecked());
    }
}

TEST(ConfigVlanDialog, OkRefusesAnEmptyPortListAndABadVlanIdThenWrites) {
    struct Case {
        bool tagBased;
        const char *id;
        const char *refusal; // nullptr: written
        QStringList writes;
    };
    // The ID is checked for tag based entries only. The last case has the out-of-range 4096 in its
    // field and is still written, with 0 as the ID, since it is port based.
    const Case cases[] = {
        {true, "", "Please enter a vlan id 1~4095", {}},
        {true, "0", "Please enter a vlan id 1~4095", {}},
        {true, "4096", "Please enter a vlan id 1~4095", {}},
        {true, "4095", nullptr, {"write 0x0334 = 0x0FFF", "write 0x0332 = 0x0001", "write 0x0333 = 0x0000"}},
        {false, "4096", nullptr, {"write 0x0334 = 0x0000", "write 0x0332 = 0x0001", "write 0x0333 = 0x0000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tagBased ? "tag " : "port ") << c.id);
        VlanFixture f;
        CConfigVlanDlg dialog(7, activeSwitchForOperation());
        dialog.show();
        f.network.clearLog();
        // No port is ticked yet, so this press meets the port list check in every case. The dialog
        // stays open and is used again for the second press.
        clickNamed(&dialog, "okButton");
        EXPECT_EQ(f.boxes.texts(), QStringList{"port list can't be empty"}) << "checked first";
        f.boxes.clear();
        portBox(&dialog, "port1")->click();
        clickNamed(&dialog, c.tagBased ? "tagBaseRadio" : "portBaseRadio");
        // The field is disabled for a port based entry, but setText works on a disabled field, so
        // both kinds can be given a text.
        namedChild<QLineEdit>(&dialog, "vlanIdEdit")->setText(c.id);
        clickNamed(&dialog, "okButton");
        EXPECT_EQ(f.boxes.texts(), c.refusal ? QStringList{c.refusal} : QStringList{});
        if (c.refusal)
            EXPECT_EQ(f.boxes.shown()[0].caption, "error");
        // The whole log is compared: a refused OK touches no register, and an accepted one makes
        // just the three writes, ID first.
        EXPECT_EQ(f.network.log(), c.writes);
        EXPECT_EQ(dialog.isVisible(), c.refusal != nullptr);
        // A dialog that has not been closed still has the result 0.
        EXPECT_EQ(dialog.result(), c.refusal ? 0 : int(QDialog::Accepted));
    }
}

TEST(ConfigVlanDialog, FailuresAreToldAndTheDialogStaysOpen) {
    VlanFixture f;
    f.setEntry(7, 0x0003, 0x0002, 0x0000);
    // The dialog reads its entry in the constructor, so the failure has to be set before it is
    // built. Low is read first, which is why ports 1 and 2 are ticked; port 18 is bit 1 of high,
    // the register that fails.
    f.sw.failOn(RegisterOp::Read, lowOf(7) + 1);
    CConfigVlanDlg dialog(7, activeSwitchForOperation());
    EXPECT_EQ(f.boxes.texts(), QStringList{"get register error"});
    EXPECT_TRUE(portBox(&dialog, "port1")->isChecked());
    EXPECT_TRUE(portBox(&dialog, "port2")->isChecked());
    EXPECT_FALSE(portBox(&dialog, "port18")->isChecked()) << "the filling stopped";

    f.boxes.clear();
    dialog.show();
    // The failure is used up by one write, so the second OK below goes through and closes the
    // dialog.
    f.sw.failOn(RegisterOp::Write, lowOf(7));
    clickNamed(&dialog, "okButton");
    EXPECT_EQ(f.boxes.texts(), QStringList{"Set register error"});
    EXPECT_TRUE(dialog.isVisible());
    clickNamed(&dialog, "okButton");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(f.sw.reg(lowOf(7)), 0x0003);

    // No switch discovered: the controls stay as they are, OK does nothing.
    DiscoveredSwitchCount = 0;
    f.network.clearLog();
    CConfigVlanDlg idle(7, activeSwitchForOperation());
    idle.show();
    portBox(&idle, "port3")->click();
    clickNamed(&idle, "okButton");
    EXPECT_TRUE(idle.isVisible());
    EXPECT_TRUE(f.network.log().isEmpty());
}

// ---- Port tagging -----------------------------------------------------------

TEST(PortTaggingDialogs, ListEveryPortAndChangeOnePortsModeByDoubleClick) {
    VlanFixture f(24, 1); // neighbours swapped: row 1 is chip port 1
    // Two bits a port: 0x000E is binary 1110, so chip port 0 has mode 2 and chip port 1 has mode
    // 3. With neighbours swapped, mode 3 appears in row 1 and mode 2 in row 2.
    f.sw.setReg(0x0319, 0x000E);
    // One byte a port: the low byte gives chip port 0 entry 1, the high byte gives chip port 1
    // entry 2.
    f.sw.setReg(0x030C, 0x0201);
    f.sw.setReg(lowOf(2) + 2, 0x0010);
    CPortTagCtrlDlg dialog(activeSwitchForOperation());
    EXPECT_EQ(dialog.windowTitle(), "Port Tagging Control");
    CColorListCtrl *list = dialog.portList();
    const QStringList listed = rows(list);
    ASSERT_EQ(listed.size(), 24);
    EXPECT_EQ(listed[0], "1|Don't touch|Vlan2|16");
    EXPECT_EQ(listed[1], "2|Insert tag (all frame)|Vlan1|0");
    EXPECT_EQ(listed[23], "24|remove tag|Vlan0|0");
    dialog.resize(600, 700);
    dialog.show();

    struct Step {
        const char *name;
        std::function<void(QWidget *tagDialog)> act;
        QStringList writes;
        QString row1;
    };
    // The steps build on one another. The first turns bits 2-3 from 3 into 1, so 0x000E becomes
    // 0x0006; the other two must leave that mode in the row.
    const Step steps[] = {
        {"OK with another mode",
         [](QWidget *d) {
             namedChild<QComboBox>(d, "tagMode")->setCurrentIndex(1);
             clickNamed(d, "okButton");
         },
         {"write 0x0319 = 0x0006"},
         "1|Insert tag (high priority only)|Vlan2|16"},
        {"Cancel", [](QWidget *d) { clickNamed(d, "cancelButton"); }, {}, "1|Insert tag (high priority only)|Vlan2|16"},
        {"a typed text is no mode",
         [](QWidget *d) {
             // The box is editable, and this text matches no mode's full name. OK then closes the
             // dialog as if nothing had been chosen.
             namedChild<QComboBox>(d, "tagMode")->setEditText("Insert tag");
             clickNamed(d, "okButton");
         },
         {},
         "1|Insert tag (high priority only)|Vlan2|16"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        QStringList shown;
        onNextModal(
            [&](QWidget *tagDialog) {
                // The texts are taken before the step acts, so they show what the dialog opened
                // with.
                shown << tagDialog->windowTitle() << namedChild<QComboBox>(tagDialog, "tagMode")->currentText()
                      << namedChild<QLineEdit>(tagDialog, "pvidIndex")->text();
                step.act(tagDialog);
            },
            &dialog);
        selectRow(list, 0);
        f.network.clearLog();
        doubleClickRow(list, 0);
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown[0], "Set Tag 1");
        EXPECT_EQ(shown[2], "2") << "chip port 1's byte of the PVID register";
        EXPECT_EQ(f.writes(), step.writes);
        EXPECT_EQ(rows(list)[0], step.row1) << "the row is read again however the dialog closed";
        // QStringList::endsWith compares the last element. Reading the ID of entry 2 is the final
        // read for row 1, and it comes after Cancel as well.
        EXPECT_TRUE(f.network.log().endsWith("read 0x0325 -> 0x0010"));
    }
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

TEST(PortTaggingDialogs, FailuresOfTheListAreToldTheTagDialogsOpeningIsNot) {
    VlanFixture f;
    // Eight ports share a mode register, so 0x031A serves ports 9 to 16. The list stays empty even
    // though the register for the ports before them does not fail.
    f.sw.failOn(RegisterOp::Read, 0x031A);
    CPortTagCtrlDlg failed(activeSwitchForOperation());
    EXPECT_EQ(rows(failed.portList()).size(), 0);
    EXPECT_EQ(f.boxes.texts(), QStringList{"get register error"});

    f.boxes.clear();
    // 0x031C holds the modes of G1 and G2, and 0x0318 their PVID entries: twelve registers after
    // 0x030C at two ports each. With both reads failing, neither field has a value to show.
    f.sw.failOn(RegisterOp::Read, 0x031C);
    f.sw.failOn(RegisterOp::Read, 0x0318);
    // The port is counted from 0, the caption from 1, so 25 is G2 and reads Set Tag 26.
    CTagDlg tag(25, activeSwitchForOperation());
    EXPECT_EQ(tag.windowTitle(), "Set Tag 26");
    EXPECT_EQ(namedChild<QComboBox>(&tag, "tagMode")->currentIndex(), -1);
    EXPECT_EQ(namedChild<QLineEdit>(&tag, "pvidIndex")->text(), ""); // not read: nothing shown
    EXPECT_FALSE(namedChild<QLineEdit>(&tag, "pvidIndex")->isEnabled());
    EXPECT_EQ(tag.chosenMode(), std::nullopt);
    tag.show();
    f.network.clearLog();
    clickNamed(&tag, "okButton");
    EXPECT_FALSE(tag.isVisible());
    EXPECT_TRUE(f.writes().isEmpty()) << "no mode chosen: nothing written";

    // G2 is bits 2-3 of its register, the rest kept.
    f.sw.setReg(0x031C, 0xFFF1);
    CTagDlg g2(25, activeSwitchForOperation());
    namedChild<QComboBox>(&g2, "tagMode")->setCurrentIndex(3);
    g2.show();
    clickNamed(&g2, "okButton");
    EXPECT_EQ(f.sw.reg(0x031C), 0xFFFD);
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

// What the status line was told.
struct WriteReports {
    QStringList lines;
    WriteReports() {
        // The sink is global and holds this object's address. It must be removed in the
        // destructor, and the object must not be copied or moved while it is installed.
        setWriteReportSink([this](const WriteReport &report) {
            // The time at the end differs from run to run and is cut off, so whole lines can be
            // compared.
            lines << writeReportText(report).remove(QRegularExpression(" at \\d\\d:\\d\\d$"));
        });
    }
    ~WriteReports() { setWriteReportSink(nullptr); }
};

TEST(PortTaggingDialogs, AFailedOkIsToldAndTheDialogStaysOpenWithoutASuccessLine) {
    struct Case {
        RegisterOp op;
        const char *box;
    };
    // OK reads the register, replaces two bits and writes it back. One round fails the read, the
    // other the write, and the texts of the boxes differ accordingly.
    for (const Case &c :
         {Case{RegisterOp::Read, "get register error"}, Case{RegisterOp::Write, "Set register error"}}) {
        SCOPED_TRACE(c.box);
        VlanFixture f;
        WriteReports reports;
        f.sw.setReg(0x0319, 0x0000);
        CTagDlg tag(2, activeSwitchForOperation()); // port 3: bits 4-5 of 0x0319
        namedChild<QComboBox>(&tag, "tagMode")->setCurrentIndex(2);
        tag.show();
        // Set after the dialog has been built; its constructor reads the same register and would
        // otherwise use up the failure.
        f.sw.failOn(c.op, 0x0319);
        clickNamed(&tag, "okButton");
        EXPECT_TRUE(tag.isVisible()) << "the choice is not lost";
        EXPECT_EQ(f.boxes.texts(), QStringList{c.box});
        EXPECT_EQ(reports.lines, QStringList{"Writing Set Tag 3 to " + kMac.text() + " failed"});
        EXPECT_EQ(f.sw.reg(0x0319), 0x0000);

        f.boxes.clear();
        reports.lines.clear();
        clickNamed(&tag, "okButton"); // the switch answers again
        EXPECT_FALSE(tag.isVisible());
        // Mode 2 in bits 4-5 is 2 << 4 = 0x0020.
        EXPECT_EQ(f.sw.reg(0x0319), 0x0020);
        EXPECT_EQ(reports.lines, QStringList{"Set Tag 3 written to " + kMac.text()});
        EXPECT_TRUE(f.boxes.shown().isEmpty());
    }
}

// ---- The VLAN control page --------------------------------------------------

const char *const kFirstButtons[] = {"vlanFunctionEnable",    "unicastLeakyEnable", "arpLeakyEnable",
                                     "multicastLeakyEnable",  "tagAwareEnable",     "taggedFramesOnly",
                                     "ingressFilteringEnable"};
// Both arrays list the options in the same order, which is the bit order of register 0x030B: index
// 3 is bit 3, 0x08. A new option has to go to the same place in both.
const char *const kSecondButtons[] = {"vlanFunctionDisable",    "unicastLeakyDisable", "arpLeakyDisable",
                                      "multicastLeakyDisable",  "tagAwareDisable",     "allFrames",
                                      "ingressFilteringDisable"};

// '1' where the first button of an option is chosen, '0' where the second is.
QString shownBits(QWidget *page) {
    // Bit 0 comes first, so the text runs opposite to a binary number: 0x57 gives 1110101.
    QString bits;
    for (size_t i = 0; i < 7; ++i) {
        const bool first = namedChild<QRadioButton>(page, kFirstButtons[i])->isChecked();
        const bool second = namedChild<QRadioButton>(page, kSecondButtons[i])->isChecked();
        // Exactly one button of a pair has to be chosen; neither or both fails here, with the
        // option's name.
        EXPECT_NE(first, second) << kFirstButtons[i];
        bits += first ? '1' : '0';
    }
    return bits;
}

TEST(VlanControlPage, ShowsAndUpdatesTheSevenOptions) {
    VlanFixture f;
    f.sw.setReg(0x030B, 0x0000);
    auto page = shownPage<CpropConfig_VlanConfig>();
    EXPECT_EQ(page->caption(), "Vlan Control");
    EXPECT_EQ(shownBits(page.get()), "0000000");
    EXPECT_EQ(namedChild<QRadioButton>(page.get(), "allFrames")->text(), "Admit all Frames");
    EXPECT_EQ(namedChild<QRadioButton>(page.get(), "taggedFramesOnly")->accessibleName(),
              "Ingress Rule for Acceptable frame types control: Admit only VLAN-Tagged Frames");
    EXPECT_EQ(namedChild<QRadioButton>(page.get(), "tagAwareDisable")->accessibleName(),
              "802.1Q VLAN tag aware: Disable");

    // The register is changed behind the page, so the new choices can only come from the refresh.
    f.sw.setReg(0x030B, 0x007F);
    clickNamed(page.get(), "vlanControlRefresh");
    EXPECT_EQ(shownBits(page.get()), "1111111");

    // All first buttons on a register holding 0x8000: bits 7-15 kept.
    f.sw.setReg(0x030B, 0x8000);
    f.network.clearLog();
    clickNamed(page.get(), "vlanControlUpdate");
    // Update reads the register to keep the upper bits, writes the seven options into it and reads
    // it back to show what the switch holds.
    EXPECT_EQ(f.network.log(),
              (QStringList{"read 0x030B -> 0x8000", "write 0x030B = 0x807F", "read 0x030B -> 0x807F"}));

    clickNamed(page.get(), "multicastLeakyDisable");
    clickNamed(page.get(), "allFrames");
    clickNamed(page.get(), "vlanControlUpdate");
    // Clearing bit 3 for multicast and bit 5 for the frame types gives 0x7F - 0x08 - 0x20 = 0x57,
    // with 0x8000 kept.
    EXPECT_EQ(f.sw.reg(0x030B), 0x8057);
    EXPECT_EQ(shownBits(page.get()), "1110101");
    EXPECT_TRUE(f.boxes.shown().isEmpty());

    // A failed refresh leaves the choice as it was, without a message.
    f.sw.failOn(RegisterOp::Read, 0x030B);
    // The register now differs from the choices shown, so a refresh that went through by mistake
    // would be seen as 0000000.
    f.sw.setReg(0x030B, 0x0000);
    clickNamed(page.get(), "vlanControlRefresh");
    EXPECT_EQ(shownBits(page.get()), "1110101");
    EXPECT_TRUE(f.boxes.shown().isEmpty());
}

TEST(VlanControlPage, AFailedUpdateIsToldAndKeepsTheChoicesUnwritten) {
    struct Case {
        RegisterOp op;
        QStringList log;
        const char *box;
    };
    const Case cases[] = {
        {RegisterOp::Read, {"read 0x030B failed"}, "get register error"},
        {RegisterOp::Write, {"read 0x030B -> 0x8000", "write 0x030B = 0x8010 failed"}, "Set register error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        VlanFixture f;
        WriteReports reports;
        // The page starts with option 0 on. The clicks turn it off and option 4 on, so the value
        // to write is 0x8000 | 0x10 = 0x8010.
        f.sw.setReg(0x030B, 0x8001);
        auto page = shownPage<CpropConfig_VlanConfig>();
        clickNamed(page.get(), "vlanFunctionDisable");
        clickNamed(page.get(), "tagAwareEnable");
        // With the seven option bits cleared on the switch, reading back after the failure would
        // show 0000000 and not the user's 0000100.
        f.sw.setReg(0x030B, 0x8000);
        // Set after the page's first read, which would otherwise meet the failure in place of the
        // Update.
        f.sw.failOn(c.op, 0x030B);
        f.network.clearLog();
        clickNamed(page.get(), "vlanControlUpdate");
        EXPECT_EQ(f.network.log(), c.log) << "no refresh over the user's choices";
        EXPECT_EQ(f.boxes.texts(), QStringList{c.box});
        EXPECT_EQ(reports.lines, QStringList{"Writing Vlan control to " + kMac.text() + " failed"});
        EXPECT_EQ(shownBits(page.get()), "0000100");
        EXPECT_TRUE(page->hasUnappliedChanges());
        EXPECT_TRUE(namedChild<QPushButton>(page.get(), "vlanControlUpdate")->font().bold());
    }
}

TEST(VlanControlPage, AChangedOptionMarksThePageUntilItsUpdateWritesIt) {
    VlanFixture f;
    f.sw.setReg(0x030B, 0x0000);
    auto page = shownPage<CpropConfig_VlanConfig>();
    EXPECT_FALSE(page->hasUnappliedChanges());
    // A register of 0 means that all second buttons are chosen, so taking a first button is a real
    // change from what was read.
    clickNamed(page.get(), "taggedFramesOnly");
    EXPECT_TRUE(page->hasUnappliedChanges());
    EXPECT_TRUE(namedChild<QPushButton>(page.get(), "vlanControlUpdate")->font().bold());
    clickNamed(page.get(), "vlanControlUpdate");
    EXPECT_FALSE(page->hasUnappliedChanges());
    EXPECT_FALSE(namedChild<QPushButton>(page.get(), "vlanControlUpdate")->font().bold());
}

// ---- Loading values that are not numbers ------------------------------------

TEST(ConfigLoadReport, ValuesThatAreNoNumbersAreShownOnceForTheWholeLoad) {
    VlanFixture f;
    ScopedWorkingDirectory dir;
    installSectionErrorReport(); // as the main window does
    const QString path = dir.file("hand-edited.kcf");
    IniFile(path).writeStrings(
        {{"Global Config", "value", "0x1Z"}, {"Vlan Config", "VlanId2", "abc"}, {"Vlan Config", "PostList1_2", "0x4"}});
    restoreBuiltInSections();
    ConfigFiles::loadInto(loadTargetIdentity(kMac), path, false);
    // Both reporters are global and are removed before the first ASSERT, which leaves the test at
    // once when it fails and would keep them installed for later tests.
    setSectionErrorReporter(nullptr);
    setUnreadableValueReporter(nullptr);
    // One box for two bad values: they are collected over the whole load and listed together in
    // the informative text.
    ASSERT_EQ(f.boxes.shown().size(), 1);
    const MessageBoxRequest &shown = f.boxes.shown()[0];
    EXPECT_EQ(shown.text, "Some values of the configuration file are not numbers. They were not loaded; the switch "
                          "keeps its own values for them.");
    EXPECT_EQ(shown.caption, "warning");
    EXPECT_EQ(shown.icon, QMessageBox::Warning);
    EXPECT_EQ(shown.informativeText,
              "File: " + path + "\n[Global Config] value = \"0x1Z\"\n[Vlan Config] VlanId2 = \"abc\"");
    EXPECT_EQ(f.sw.reg(lowOf(1)), 0x0004) << "the other keys were loaded";
    EXPECT_EQ(f.sw.reg(0x0607), 0) << "no write for the value that is no number";
}

} // namespace
