// The main window on fake switches, as an administrator with many switches
// sees it: the status bar after a pass with silent switches, the Overview's
// "Last seen", greyed and bold rows, sorting, F2 and the context menu, the
// search field of the selector, the details under a register error, a reset
// switch's warning, its answers and its mark, a reload that keeps failing,
// and the readable green of the colour list.
#include "core/switch/ActiveSwitch.h"
#include "core/switch/AdapterInfo.h"
#include "core/program/DiscoveryPass.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "mainwindow/tabulaDlg.h"
#include "pages/PropertyPageWithPropertySheet.h"
#include "pages/propStatus_Overview1.h"
#include "pages/propStatus_PortStatus.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WaitUntil.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/StatusBar.h"
#include "widgets/colorlistctrl.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

namespace {

// The decimal digits of n become the last byte of the address as text, so 5 gives
// 02:00:00:00:10:05. The %02d keeps that byte two digits wide for the numbers 1 to 6 used here.
MacAddress switchMac(int n) { return testMac(QString::asprintf("02:00:00:00:10:%02d", n)); }

// Reads the cells top to bottom as the list stands now, so the result follows the current sorting.
// rowOf() relies on this: an index into the returned list is also a row number.
QStringList column(QTreeWidget *list, int column) {
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(column);
    return texts;
}

// Six switches in the library's order 01..06: 02, 04 and 06 do not answer,
// 05 answers but missed its last hellos.
class MainWindowOnFakeSwitches : public ::testing::Test {
protected:
    // The switches and names are in place before the window is initialised and shown, because the
    // first pass runs without a test asking for it. The last wait holds each test back until that
    // pass has ended, so the tests start from a filled list.
    void SetUp() override {
        for (int n = 1; n <= 6; ++n) {
            FakeSwitch &sw = network.add(switchMac(n)).with(0x0006, 0x0003).with(0x0206, 0x0000);
            sw.age = n == 5 ? 500 : n; // 500 s: five hello intervals of the default 100 s
            sw.setSilent(n % 2 == 0);
        }
        // Two names are stored, and in reverse order of the library: the first switch sorts last
        // and the third sorts first. The other four show up as SWITCH2, SWITCH4 and so on, which
        // the sorting and error texts below count on.
        settingsFile().writeString(Ini::System, switchMac(1).text(), "zulu");
        settingsFile().writeString(Ini::System, switchMac(3).text(), "alpha");
        initWithoutAdapter(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(waitUntil([this] { return overview() && !overview()->isDiscoveryBusy(); }));
    }
    // The answer is armed before close(), because a modal question opened inside close() has to be
    // answered before that call can return.
    void TearDown() override {
        onNextModal([](QWidget *d) { d->findChild<QPushButton *>("noButton")->click(); }, &window);
        window.close();
    }

    // Null until the page exists, which is why the wait in SetUp() tests the pointer first. The
    // helpers and tests after it use the pointer unchecked.
    CpropStatus_Overview1 *overview() const { return window.findChild<CpropStatus_Overview1 *>(); }
    QTreeWidget *devices() const { return overview()->deviceList(); }
    // Looks the row up anew on each call, so item() stays right after a sort or a refresh has
    // moved rows. A MAC that is not listed gives -1, for which item() returns null, so ask
    // greyed() and bold() only about listed switches.
    int rowOf(const MacAddress &mac) const { return int(column(devices(), DeviceMac).indexOf(mac.text())); }
    QTreeWidgetItem *item(const MacAddress &mac) const { return devices()->topLevelItem(rowOf(mac)); }
    // Compares with the disabled text colour of the list's own palette instead of a fixed grey, so
    // the check holds under whichever style the tests run.
    bool greyed(const MacAddress &mac) const {
        return item(mac)->foreground(DeviceName).color() ==
               devices()->palette().color(QPalette::Disabled, QPalette::Text);
    }
    bool bold(const MacAddress &mac) const { return item(mac)->font(DeviceName).bold(); }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The window therefore goes first, while the message box recorder, the fake network
    // and the working directory still exist, and the state guard goes last.
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    MessageBoxRecorder boxes;
    CTabulaDlg window;
};

TEST_F(MainWindowOnFakeSwitches, StatusBarCountsTheSilentSwitchesAndTimesThePass) {
    StatusBar *status = window.statusBar();
    // The three are 02, 04 and 06. Switch 05 is late with its hellos but still answers, so it is
    // not counted here although its row is greyed.
    EXPECT_EQ(status->switchesText(), "6 switches, 3 not answering");
    EXPECT_TRUE(QRegularExpression("^Last pass: \\d\\d:\\d\\d:\\d\\d$").match(status->lastPassText()).hasMatch())
        << status->lastPassText().toStdString();
    EXPECT_EQ(status->activityText(), ""); // the pass's progress is gone once it ended
    // The window was initialised without an adapter, so this text stands even though the fake
    // network delivers six switches.
    EXPECT_EQ(status->adapterText(),
              "No adapter is open, so no switch can be found: restart kelvConfig and choose an adapter");

    // A slow pass shows its progress, and Update waits for it.
    network.at(switchMac(1)).replyDelay = std::chrono::milliseconds(300);
    network.at(switchMac(1)).setSilent(false);
    QStringList progress;
    // Qt calls the slots of a signal in the order they were connected. This recorder comes after
    // the window's own set-up, so it reads the status text once the earlier slots have run.
    QObject::connect(overview(), &CpropStatus_Overview1::discoveryProgress, status,
                     [&] { progress << status->activityText(); });
    auto *update = window.findChild<QPushButton *>("overviewUpdate");
    update->click();
    // Checked right after click(), before the event loop turns again: the button has to be
    // disabled by the click itself, not by a later event.
    EXPECT_FALSE(update->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !overview()->isDiscoveryBusy(); }));
    EXPECT_TRUE(update->isEnabled());
    // Progress goes over with the batches of rows: while the slow switch is
    // read and at the end, in order.
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress.last(), "Discovering 6/6");
    // The sorted copy without duplicates equals the original only if the texts were strictly
    // rising. Comparing as text works because the counts have one digit; with twelve switches
    // "10/12" would sort before "2/12".
    QStringList ordered = progress;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    EXPECT_EQ(progress, ordered);
    EXPECT_EQ(status->switchesText(), "6 switches, 3 not answering");

    network.at(switchMac(2)).setSilent(false);
    network.at(switchMac(4)).setSilent(false);
    network.at(switchMac(6)).setSilent(false);
    update->click();
    ASSERT_TRUE(waitUntil([&] { return !overview()->isDiscoveryBusy(); }));
    // With 02, 04 and 06 answering again the count of silent switches is zero, and the part after
    // the comma disappears instead of reading "0 not answering".
    EXPECT_EQ(status->switchesText(), "6 switches");
}

TEST_F(MainWindowOnFakeSwitches, LastSeenGreysSilentAndLateSwitchesAndTheActiveOneIsBold) {
    EXPECT_EQ(devices()->headerItem()->text(CpropStatus_Overview1::LastSeenColumn), "Last seen");
    // Silent switches show an age too, so a failed read does not blank the cell. The 500 s of
    // switch 05 are cut to whole minutes: 500 / 60 gives 8.
    EXPECT_EQ(column(devices(), CpropStatus_Overview1::LastSeenColumn),
              QStringList({"1 s ago", "2 s ago", "3 s ago", "4 s ago", "8 min ago", "6 s ago"}));
    // Two separate reasons grey a row: 02, 04 and 06 are silent, and 05 is late because 500 s
    // exceeds twice the hello interval of 100 s. Only 01 and 03 stay normal.
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(greyed(switchMac(n)), n % 2 == 0 || n == 5) << n;
    // The last value before minutes take over, and one in the hours range: 7300 s is a little over
    // two hours and is cut to 2.
    EXPECT_EQ(CpropStatus_Overview1::lastSeenText(59), "59 s ago");
    EXPECT_EQ(CpropStatus_Overview1::lastSeenText(7300), "2 h ago");

    // No test step has chosen a switch yet: after the first pass the first one in the library's
    // order is active.
    EXPECT_EQ(activeSwitch().mac(), switchMac(1));
    EXPECT_TRUE(bold(switchMac(1)));
    EXPECT_FALSE(bold(switchMac(3)));

    // Context menu: "Select as active switch" moves the selection and the bold row.
    devices()->clearSelection();
    item(switchMac(3))->setSelected(true);
    QAction *select = devices()->findChild<QAction *>("selectActiveAction");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->text(), "Select as active switch");
    select->trigger();
    EXPECT_EQ(activeSwitch().mac(), switchMac(3));
    EXPECT_TRUE(window.switchSelector()->currentText().startsWith(switchMac(3).text()));
    EXPECT_TRUE(bold(switchMac(3)));
    EXPECT_FALSE(bold(switchMac(1)));

    // The other items of the context menu.
    QStringList menu;
    // The shortcut is appended where an action has one, so the expected list fixes both the order
    // of the items and that F2 belongs to "Rename" alone.
    for (QAction *action : devices()->actions())
        menu << action->text() + (action->shortcut().isEmpty() ? "" : " " + action->shortcut().toString());
    EXPECT_EQ(menu,
              QStringList({"Rename F2", "Select as active switch", "Edit in switch database", "Handle reset..."}));
    // Under this policy Qt builds the context menu from the widget's own actions(), so the list
    // compared above is the menu the user gets.
    EXPECT_EQ(devices()->contextMenuPolicy(), Qt::ActionsContextMenu);
    QString opened;
    // Armed before the trigger below, since the dialog runs inside trigger(). When that returns,
    // the handler has already stored the title and closed the dialog.
    onNextModal(
        [&](QWidget *dialog) {
            opened = dialog->windowTitle();
            dialog->close();
        },
        &window);
    devices()->findChild<QAction *>("editDatabaseAction")->trigger();
    EXPECT_EQ(opened, "Switch database");
    EXPECT_TRUE(waitUntil([this] { return !overview()->isDiscoveryBusy(); })); // closing it refreshes

    // Late means two of the library's hello intervals: at 250 s, 500 s is not late.
    network.setHelloInterval(250);
    window.findChild<QPushButton *>("overviewUpdate")->click();
    ASSERT_TRUE(waitUntil([this] { return !overview()->isDiscoveryBusy(); }));
    // Twice 250 s is exactly the 500 s of switch 05, so this also fixes the boundary: an age equal
    // to the limit is still in time. With the default interval the limit was 200 s.
    EXPECT_FALSE(greyed(switchMac(5)));
    EXPECT_TRUE(greyed(switchMac(4))); // silent all the same
}

TEST_F(MainWindowOnFakeSwitches, DeviceListSortsByAnyColumnFromTheLibrarysOrder) {
    QStringList libraryOrder;
    for (int n = 1; n <= 6; ++n)
        libraryOrder << switchMac(n).text();
    EXPECT_EQ(column(devices(), DeviceMac), libraryOrder);

    QHeaderView *header = devices()->header();
    // The section's viewport position allows for horizontal scrolling. The 5 pixels keep the click
    // clear of the section's border, where a press could take hold of the resize handle.
    const auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    clickHeader(DeviceName);
    // "alpha" stands before "SWITCH2", so the names are compared without regard to case; by
    // character code the capitals would come first.
    EXPECT_EQ(column(devices(), DeviceName),
              QStringList({"alpha", "SWITCH2", "SWITCH4", "SWITCH5", "SWITCH6", "zulu"}));
    clickHeader(CpropStatus_Overview1::LastSeenColumn); // by age, not by its text
    EXPECT_EQ(column(devices(), CpropStatus_Overview1::LastSeenColumn),
              QStringList({"1 s ago", "2 s ago", "3 s ago", "4 s ago", "6 s ago", "8 min ago"}));

    // Renaming in a sorted list stores the name of the row that was edited.
    devices()->clearSelection();
    // Sorted by age, 05 is in the last row, whereas the library holds it in fifth place with 06
    // last. A rename that took the row number as the library's index would therefore rename 06.
    item(switchMac(5))->setSelected(true);
    devices()->setFocus();
    QTest::keyClick(devices(), Qt::Key_F2);
    // An item view creates its editor as a child of its viewport, so the line edit is found there
    // by type. It exists only while a cell is being edited.
    auto *editor = devices()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr) << "F2 opens the name for editing";
    editor->setText("late");
    QTest::keyClick(editor, Qt::Key_Return); // the view commits on its next turn of the loop
    EXPECT_TRUE(waitUntil([] { return switchName(switchMac(5).text()) == "late"; }));
    EXPECT_EQ(item(switchMac(5))->text(DeviceName), "late");
    EXPECT_TRUE(window.isVisible()); // Enter in the editor is no request to quit
}

TEST_F(MainWindowOnFakeSwitches, TheSelectorIsFoundByNameOrMacAsTheUserTypes) {
    QLineEdit *find = window.switchFind();
    find->setFocus();
    // Capitals find "alpha", and the match may begin inside an entry, because the entries start
    // with the MAC and carry the name in brackets behind it.
    QTest::keyClicks(find, "ALP");
    EXPECT_EQ(find->completer()->completionCount(), 1);
    EXPECT_EQ(find->completer()->currentCompletion(), switchMac(3).text() + " (alpha)");
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(activeSwitch().mac(), switchMac(3));

    // The rows build on each other: each search starts from the switch that the row before
    // selected. "nowhere" therefore has to leave 01 active, the result of "zul", and its message
    // is the one still in the status bar after the loop.
    const struct {
        const char *typed;
        const char *selected; // MAC of the entry chosen; "" for none
    } cases[] = {
        {"10:05", "02:00:00:00:10:05"},
        {"switch6", "02:00:00:00:10:06"},
        {"zul", "02:00:00:00:10:01"},
        {"nowhere", ""},
    };
    for (const auto &c : cases) {
        const MacAddress before = activeSwitch().mac();
        EXPECT_EQ(window.findSwitch(c.typed), *c.selected != 0) << c.typed;
        EXPECT_EQ(activeSwitch().mac().text(), *c.selected ? QString(c.selected) : before.text()) << c.typed;
    }
    EXPECT_EQ(window.statusBar()->activityText(), "No switch matches \"nowhere\"");
}

TEST_F(MainWindowOnFakeSwitches, AFailedReadNamesTheSwitchTheRegisterAndWhatToDo) {
    // The switch is selected while it still answers and silenced only after the boxes are cleared.
    // The single box expected below then belongs to the refresh by F5 and not to the selection or
    // the change of page.
    window.selectSwitch(switchMac(3));
    auto *portStatus = window.findChild<CpropStatus_PortStatus *>();
    window.container(PageSpec::Status)->innerSheet()->setCurrentWidget(portStatus);
    boxes.clear();
    network.at(switchMac(3)).setSilent(true);
    QTest::keyClick(&window, Qt::Key_F5); // the visible page's Refresh
    ASSERT_EQ(boxes.shown().size(), 1);
    const MessageBoxRequest &box = boxes.shown()[0];
    EXPECT_EQ(box.text, "get register error"); // the page's own text stays the main text
    EXPECT_EQ(box.caption, "error");
    // The expected address comes from the log's latest entry for this switch, not from a fixed
    // number, so the test does not depend on which register the page reads. The second word is the
    // address; toUpper() also raises the prefix, hence the replacement: 0x020a becomes 0X020A,
    // then 0x020A.
    const QString firstRead = network.log().filter(switchMac(3).text()).last().section(' ', 1, 1);
    EXPECT_EQ(box.informativeText,
              "Switch: alpha (02:00:00:00:10:03)\nRegister: " + firstRead.toUpper().replace("0X", "0x") +
                  ", reading it failed\n\nCheck that the switch is powered and its cable is plugged in, and that "
                  "its key in the switch database (Overview, \"Edit Switch database\") is the key set in the "
                  "switch. Then try the same command again.");

    // A reset warning of the pass names the switch and the ways out.
    network.at(switchMac(3)).setSilent(false);
    // A cleared bit 0 is what the program takes for a reset not yet handled. SetUp() gave the
    // register 0x0003, with bit 0 set, so no warning was due until now.
    network.at(switchMac(3)).setReg(0x0006, 0x0000);
    boxes.clear();
    overview()->refresh();
    ASSERT_TRUE(waitUntil([&] { return !overview()->isDiscoveryBusy(); }));
    ASSERT_EQ(boxes.texts(), QStringList{"02:00:00:00:10:03 resetting flag is on"});
    EXPECT_EQ(boxes.shown()[0].informativeText,
              "Switch: alpha (02:00:00:00:10:03)\n\nThe switch has restarted since its last reset was handled. "
              "\"Load configuration now\" loads its configuration file into it and marks the reset handled; "
              "\"Acknowledge\" marks it handled as the switch is. OK leaves it for later: the Overview marks the "
              "switch until its reset is handled (right-click, \"Handle reset...\"). Under Option, \"Auto Detect "
              "and Reload\" chooses what the program does with restarted switches from its next start on.");

    // The details are built directly from an error record, without a failing write. 04 has no
    // stored name and appears as SWITCH4, and a write adds the hint about the switch's own
    // controller, which a read does not get.
    const RegisterError write{RegisterOp::Write, 0x0006, 0x0005, switchMac(4)};
    EXPECT_EQ(registerErrorDetails(write),
              "Switch: SWITCH4 (02:00:00:00:10:04)\nRegister: 0x0006, writing 0x0005 failed\n\nCheck that the "
              "switch is powered and its cable is plugged in, and that its key in the switch database (Overview, "
              "\"Edit Switch database\") is the key set in the switch. If the switch has its own controller, check "
              "that the controller runs. Then try the same command again.");
}

TEST_F(MainWindowOnFakeSwitches, AResetIsWarnedOnceWithItsAnswersAndMarkedUntilItIsHandled) {
    FakeClock clock; // the port settings of a reload need no settling time
    FakeSwitch &reset = network.at(switchMac(3));
    // refresh() starts a pass and returns before it is done, so the result is that of the wait:
    // false means the pass did not end in time, and callers assert on it.
    const auto refreshed = [&] {
        overview()->refresh();
        return waitUntil([&] { return !overview()->isDiscoveryBusy(); });
    };
    // Returning "icon and text" alone would let a row with just one of them pass as unmarked. The
    // inner expectation reports such a half mark before the combined result is returned.
    const auto marked = [&] {
        const QTreeWidgetItem *row = item(switchMac(3));
        const bool icon = !row->icon(DeviceName).isNull();
        const bool text = row->text(DeviceSystemInfo).endsWith(" (reset)");
        EXPECT_EQ(icon, text) << "icon and text together";
        return icon && text;
    };
    // Every row of the list has one height, as tall as the marked row's own
    // cells (icon and text) need.
    const auto rowsHoldTheMarkedCell = [&] {
        // initFrom() fills in the widget's font, palette and state but knows nothing of item
        // fields, so the icon size has to be set by hand. Without it the height computed below
        // would not allow for the icon properly.
        QStyleOptionViewItem option; // as the list gives it to its delegate
        option.initFrom(devices());
        option.widget = devices();
        const int icon = devices()->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, devices());
        option.decorationSize = QSize(icon, icon);
        const QModelIndex name = devices()->model()->index(rowOf(switchMac(3)), DeviceName);
        const int needed = QStyledItemDelegate().sizeHint(option, name).height();
        for (int row = 0; row < devices()->topLevelItemCount(); ++row)
            EXPECT_GE(devices()->visualItemRect(devices()->topLevelItem(row)).height(), needed) << "row " << row;
    };
    QAction *handle = devices()->findChild<QAction *>("handleResetAction");
    ASSERT_NE(handle, nullptr);
    // The answer is queued before the trigger, because the warning opens and is answered inside
    // trigger(). The action must be enabled at that point, so call this only while the switch is
    // flagged.
    const auto handleFromTheRow = [&](QMessageBox::StandardButton answer) {
        devices()->clearSelection();
        item(switchMac(3))->setSelected(true);
        EXPECT_TRUE(handle->isEnabled());
        boxes.answerNext(answer);
        handle->trigger();
    };

    // The warning keeps its text and OK, beside the two answers; OK leaves the switch flagged and marked.
    reset.setReg(0x0006, 0x0000);
    // Clearing the log here limits the check for "write" below to this pass: showing the warning
    // and leaving it with OK must not write to any switch.
    network.clearLog();
    ASSERT_TRUE(refreshed());
    ASSERT_EQ(boxes.texts(), QStringList{"02:00:00:00:10:03 resetting flag is on"});
    const MessageBoxRequest &warning = boxes.shown()[0];
    EXPECT_EQ(warning.caption, "warning");
    EXPECT_EQ(warning.buttons, QMessageBox::Ok | QMessageBox::Apply | QMessageBox::Ignore);
    EXPECT_EQ(warning.defaultButton, QMessageBox::Ok);
    // Lists the buttons whose caption was changed. OK is missing because it keeps its standard
    // text.
    EXPECT_EQ(warning.buttonTexts,
              (QList<std::pair<QMessageBox::StandardButton, QString>>{{QMessageBox::Apply, "Load configuration now"},
                                                                      {QMessageBox::Ignore, "Acknowledge"}}));
    EXPECT_TRUE(network.log().filter("write").isEmpty());
    EXPECT_TRUE(marked());
    rowsHoldTheMarkedCell();
    EXPECT_EQ(item(switchMac(3))->text(DeviceSystemInfo), "0x0 (reset)");
    EXPECT_FALSE(!item(switchMac(1))->icon(DeviceName).isNull()) << "only the reset switch is marked";

    // Once per reset: the next pass shows no box, the mark stays.
    boxes.clear();
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(marked());

    // From the row: the same warning; "Acknowledge" sets bit 0 and takes the mark away.
    handleFromTheRow(QMessageBox::Ignore);
    EXPECT_EQ(boxes.texts(), QStringList{"02:00:00:00:10:03 resetting flag is on"});
    EXPECT_EQ(reset.reg(0x0006), 0x0001);
    // Looked at before the next pass, so the answer itself has to update the row and disable the
    // action. The refresh afterwards shows that the register read back agrees.
    EXPECT_FALSE(marked());
    EXPECT_FALSE(handle->isEnabled());
    ASSERT_TRUE(refreshed());
    EXPECT_FALSE(marked());

    // A new reset warns again. "Load configuration now" without a file says
    // so and leaves the switch flagged.
    reset.setReg(0x0006, 0x0000);
    boxes.clear();
    // Queued before the refresh, since this time the pass itself opens the warning. The missing
    // file then brings a second box after it.
    boxes.answerNext(QMessageBox::Apply);
    ASSERT_TRUE(refreshed());
    // The file is looked for in the working directory, under the switch's MAC with underscores for
    // colons.
    const QString file = dir.file("02_00_00_00_10_03.kcf");
    EXPECT_EQ(boxes.texts(), (QStringList{"02:00:00:00:10:03 resetting flag is on", "file " + file + " not exist!!"}));
    EXPECT_EQ(reset.reg(0x0006), 0x0000);
    EXPECT_TRUE(marked());

    // With its file: loaded into the switch, then acknowledged.
    IniFile(file).writeString("Vlan Control", "value", "0x45");
    boxes.clear();
    handleFromTheRow(QMessageBox::Apply);
    EXPECT_EQ(boxes.texts(), QStringList{"02:00:00:00:10:03 resetting flag is on"});
    // The value 0x45 from the file's "Vlan Control" section arrives in register 0x030B. Together
    // with the next check it shows that "Load configuration now" does both steps, loading and
    // acknowledging.
    EXPECT_EQ(reset.reg(0x030B), 0x0045);
    EXPECT_EQ(reset.reg(0x0006), 0x0001);
    EXPECT_FALSE(marked());
}

TEST_F(MainWindowOnFakeSwitches, AReloadThatKeepsFailingIsToldOnceThenInTheStatusLine) {
    FakeClock clock;
    FakeSwitch &reset = network.at(switchMac(3));
    IniFile(dir.file("02_00_00_00_10_03.kcf")).writeString("Vlan Control", "value", "0x45");
    reset.setReg(0x0006, 0x0000);
    // The file exists, but its one setting cannot be written, so each reload fails at the switch
    // and bit 0 of 0x0006 stays clear. That keeps the reset open for the next pass.
    reset.failOn(RegisterOp::Write, 0x030B, 0);
    // In this mode the pass reloads a restarted switch without asking, which is why the texts
    // expected below hold the write error but no "resetting flag is on".
    ResetEventMode = 2;
    boxes.clear();
    for (int pass = 0; pass < 3; ++pass) {
        overview()->refresh();
        ASSERT_TRUE(waitUntil([&] { return !overview()->isDiscoveryBusy(); }));
    }
    EXPECT_EQ(boxes.texts(), QStringList{"Set register error"}) << "the first reload's message only";
    EXPECT_TRUE(QRegularExpression("^Reload of alpha failed at \\d\\d:\\d\\d, see the first message$")
                    .match(window.statusBar()->activityText())
                    .hasMatch())
        << window.statusBar()->activityText().toStdString();
    // One failed write for each of the three passes: the later failures are kept out of the
    // message boxes, but the reload is still attempted.
    EXPECT_EQ(network.log().filter(QRegularExpression("^write 0x030B .* failed")).size(), 3) << "tried on every pass";
    EXPECT_FALSE(item(switchMac(3))->icon(DeviceName).isNull());
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor &color) {
    // Turns a gamma-coded sRGB channel from 0 to 1 into linear light, with a straight piece near
    // black. The weights in the next line add up to 1, so white gives 1 and black gives 0.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}
double contrast(const QColor &a, const QColor &b) {
    // The lighter colour goes on top whichever argument it is, so the ratio is never below 1. The
    // 0.05 also keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ColourListReadability, GreenReadsOnLightAndOnDarkBackgrounds) {
    // Pure green has the luminance 0.7152, so against white the ratio is 1.05 / 0.7652, about
    // 1.37.
    EXPECT_NEAR(contrast(QColor(0, 255, 0), Qt::white), 1.37, 0.01); // the old "Up": unreadable
    for (const QColor &background : {QColor(Qt::white), QColor(0xF0, 0xF0, 0xF0), QColor(0x2B, 0x2B, 0x2B),
                                     QColor(0x1E, 0x1E, 0x1E), QColor(Qt::black)}) {
        QPalette palette;
        palette.setColor(QPalette::Base, background);
        // One fixed green cannot pass for all the backgrounds: 4.5 on white needs a luminance of
        // at most about 0.18, on 0x2B2B2B at least about 0.28. The shade therefore has to depend
        // on the Base colour of the palette passed in.
        const QColor green = CColorListCtrl::colorForIndex(CColorListCtrl::GREEN, palette);
        EXPECT_GE(contrast(green, background), 4.5)
            << background.name().toStdString() << " " << green.name().toStdString();
        // Contrast alone could be met by black, white or grey. A grey of 100 fails here, since 100
        // is not above 200.
        EXPECT_GT(green.green(), 2 * std::max(green.red(), green.blue())) << "still green";
    }
    EXPECT_EQ(int(CColorListCtrl::GREEN), 8); // the palette keeps its indices
}

TEST(AdapterInfo, MacAndLinkStateFromTheSystemFolder) {
    QTemporaryDir sys;
    // Each adapter is a folder with one small file per property, each ending in a newline that
    // must not reach the displayed text. The file is closed when the lambda ends, so its content
    // is on disk before it is read.
    const auto write = [&](const QString &adapter, const QString &file, const QByteArray &text) {
        QDir(sys.path()).mkpath(adapter);
        QFile out(sys.filePath(adapter + "/" + file));
        // A fatal assertion leaves just the lambda, not the test: the failure is recorded and the
        // remaining files are still written.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    write("veth-up", "address", "52:54:00:ab:cd:ef\n");
    write("veth-up", "operstate", "up\n");
    write("veth-down", "address", "52:54:00:00:00:01\n");
    write("veth-down", "operstate", "down\n");
    write("tun0", "operstate", "unknown\n");
    write("tun0", "carrier", "1\n");
    write("odd", "operstate", "dormant\n");

    // Parts that cannot be read are left out of the text. tun0 has no address, and its "unknown"
    // state is settled by the carrier value 1; "dormant" without a carrier file says nothing about
    // the link, so the bare name remains, as it does for an adapter without a folder.
    const struct {
        const char *name;
        const char *shown;
    } cases[] = {
        {"veth-up", "veth-up (52:54:00:AB:CD:EF, link up)"},
        {"veth-down", "veth-down (52:54:00:00:00:01, link down)"},
        {"tun0", "tun0 (link up)"},
        {"odd", "odd"},
        {"missing", "missing"},
        {"../veth-up", "../veth-up"}, // never read outside the folder
    };
    for (const auto &c : cases)
        EXPECT_EQ(adapterDisplayText(c.name, readAdapterInfo(c.name, sys.path())), QString(c.shown)) << c.name;
}

} // namespace
