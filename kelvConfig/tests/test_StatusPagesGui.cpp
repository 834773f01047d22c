// The status pages in the main window on fake switches: the first showing
// discovers, every Overview refresh hands the switch list to the library as
// its unicast list before its hello, the Port Status page follows the switch
// chosen in the selector at once, and a switch that does not answer gives one
// message, without waiting for a time-out, beside the rows last read from it.
// "Last seen" follows the library's ages between passes. An Update changes
// the lists in place: only the cells that read differently.
#include "core/switch/ActiveSwitch.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/program/DiscoveryPass.h"
#include "dialogs/SwitchDB.h"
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
#include "widgets/colorlistctrl.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const MacAddress kCore = testMac("02:00:00:00:10:01");   // 26 ports
const MacAddress kAccess = testMac("02:00:00:00:10:02"); // 24 ports, neighbours swapped

class StatusPagesGui : public ::testing::Test {
protected:
    void SetUp() override {
        network.add(kCore).with(0x0006, 0x0003).with(0x0206, 0x0000).with(0x0619, 0x0031);
        network.add(kAccess).with(0x0006, 0x0001).with(0x0206, 0x0024).with(0x0619, 0x3100);
        network.addLink(kAccess, 23, kCore, 5);
        initWithoutAdapter(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(waitUntil([this] { return overview() && !overview()->isDiscoveryBusy(); }));
    }

    CpropStatus_Overview1 *overview() const { return window.findChild<CpropStatus_Overview1 *>(); }
    CpropStatus_PortStatus *portStatus() const { return window.findChild<CpropStatus_PortStatus *>(); }
    void pressOverviewButton(const char *name) {
        window.findChild<QPushButton *>(name)->click();
        ASSERT_TRUE(waitUntil([this] { return !overview()->isDiscoveryBusy(); }));
    }
    void showPortStatus() { window.container(PageSpec::Status)->innerSheet()->setCurrentWidget(portStatus()); }
    void select(const MacAddress &mac) {
        QComboBox *selector = window.switchSelector();
        const int index = selector->findText(mac.text(), Qt::MatchStartsWith);
        ASSERT_GE(index, 0);
        selector->setCurrentIndex(index);
        window.OnSwitchSelected(index);
    }

    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    MessageBoxRecorder boxes;
    CTabulaDlg window;
};

TEST_F(StatusPagesGui, EveryOverviewRefreshHandsTheSwitchListToTheLibraryThenSendsAHelloWithTheActiveKey) {
    // The first showing: an empty list, and no switch active yet.
    EXPECT_EQ(network.libraryCalls(), (QStringList{"unicast list", "hello 0x1234"}));
    EXPECT_EQ(network.hellosSent(), QList<int>{0x1234});

    // The pass listed both switches; the user gives one a key and lists two
    // more by hand, one not a MAC address (the library would refuse it).
    const IniFile settings = settingsFile();
    settings.writeString(Ini::Auth, kAccess.text(), "0x7");
    settings.writeString(Ini::SwitchDb, "sw3", "0a:1b:2c:3d:4e:5f");
    settings.writeString(Ini::SwitchDb, "sw4", "not a mac");
    settings.writeString(Ini::SwitchDb, "count", "4");
    activeSwitch().setAuthKey(0x4321);
    network.clearLog();
    pressOverviewButton("overviewUpdate");
    EXPECT_EQ(network.libraryCalls(),
              (QStringList{"unicast list 02:00:00:00:10:01 0x1234, 02:00:00:00:10:02 0x0007, 0A:1B:2C:3D:4E:5F 0x1234",
                           "hello 0x4321"}));
    EXPECT_EQ(network.unicastList(),
              (QList<UnicastTarget>{{kCore, 0x1234}, {kAccess, 0x0007}, {testMac("0A:1B:2C:3D:4E:5F"), 0x1234}}));
}

TEST_F(StatusPagesGui, ClosingTheSwitchDatabaseRebuildsTheUnicastListWithoutTheDeletedSwitch) {
    settingsFile().writeString(Ini::Auth, kCore.text(), "0x22");
    network.clearLog();
    onNextModal(
        [](QWidget *dialog) {
            auto *database = static_cast<CSwitchDB *>(dialog);
            database->list()->topLevelItem(1)->setSelected(true); // the access switch
            database->OnDelete();
            database->reject();
        },
        &window);
    pressOverviewButton("overviewEditDatabase");
    ASSERT_FALSE(network.libraryCalls().isEmpty());
    EXPECT_EQ(network.libraryCalls().first(), "unicast list 02:00:00:00:10:01 0x0022");
    EXPECT_EQ(network.hellosSent().size(), 1);
}

TEST_F(StatusPagesGui, ThePortStatusPageFollowsTheSelectionWithoutARefresh) {
    EXPECT_EQ(activeSwitch().mac(), kCore);
    EXPECT_EQ(overview()->deviceList()->topLevelItemCount(), 2);
    showPortStatus();
    CColorListCtrl *list = portStatus()->portList();
    ASSERT_EQ(list->rowCount(), 26);
    EXPECT_EQ(list->cellText(0, 1), "Up");

    select(kAccess);
    ASSERT_EQ(list->rowCount(), 24);       // not the 26 rows of the previous switch
    EXPECT_EQ(list->cellText(0, 1), "Up"); // user port 1 is chip port 1 on this switch
    EXPECT_EQ(list->cellText(1, 1), "Down");
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(StatusPagesGui, TheFirstShowingNumbersTopologyPortsByEachSwitchsOwnPortMap) {
    // Access swaps neighbours: its chip port 23 is user port 23, not 24.
    QTreeWidget *topology = overview()->topologyList();
    ASSERT_EQ(topology->topLevelItemCount(), 1);
    EXPECT_EQ(topology->topLevelItem(0)->text(1), "23");
    EXPECT_EQ(topology->topLevelItem(0)->text(4), "6");
}

// The cells of a list that an Update changed, as "row,column".
class ChangedCells {
public:
    explicit ChangedCells(QTreeWidget *list) {
        QAbstractItemModel *model = list->model();
        QObject::connect(model, &QAbstractItemModel::dataChanged, &connections_,
                         [this](const QModelIndex &first, const QModelIndex &last) {
                             for (int row = first.row(); row <= last.row(); ++row)
                                 for (int column = first.column(); column <= last.column(); ++column)
                                     cells.insert(QString("%1,%2").arg(row).arg(column));
                         });
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(model, signal, &connections_, [this] { ++rowsInsertedOrRemoved; });
    }
    QStringList sorted() const {
        QStringList list(cells.begin(), cells.end());
        list.sort();
        return list;
    }
    QSet<QString> cells;
    int rowsInsertedOrRemoved = 0;

private:
    QObject connections_; // they end with this recorder
};

TEST_F(StatusPagesGui, AnUpdateChangesOnlyTheCellsThatReadDifferently) {
    QTreeWidget *devices = overview()->deviceList(), *topology = overview()->topologyList();
    ASSERT_EQ(devices->topLevelItemCount(), 2);
    ASSERT_EQ(topology->topLevelItemCount(), 1);
    ASSERT_EQ(devices->topLevelItem(1)->text(DeviceMac), kAccess.text());
    const QList<QTreeWidgetItem *> rows{devices->topLevelItem(0), devices->topLevelItem(1), topology->topLevelItem(0)};
    const auto sameItems = [&] {
        return QList<QTreeWidgetItem *>{devices->topLevelItem(0), devices->topLevelItem(1),
                                        topology->topLevelItem(0)} == rows;
    };

    // Nothing changed: nothing is touched.
    {
        ChangedCells deviceCells(devices), linkCells(topology);
        pressOverviewButton("overviewUpdate");
        EXPECT_EQ(deviceCells.sorted(), QStringList());
        EXPECT_EQ(linkCells.sorted(), QStringList());
        EXPECT_EQ(deviceCells.rowsInsertedOrRemoved + linkCells.rowsInsertedOrRemoved, 0);
        EXPECT_TRUE(sameItems());
    }
    // Access renamed: its name, and the link's end that names it.
    {
        settingsFile().writeString(Ini::System, kAccess.text(), "access");
        ChangedCells deviceCells(devices), linkCells(topology);
        pressOverviewButton("overviewUpdate");
        EXPECT_EQ(deviceCells.sorted(), QStringList{"1,0"});
        EXPECT_EQ(linkCells.sorted(), QStringList{"0,0"});
        EXPECT_EQ(topology->topLevelItem(0)->text(0), kAccess.text() + " ( access )");
        EXPECT_EQ(deviceCells.rowsInsertedOrRemoved + linkCells.rowsInsertedOrRemoved, 0);
        EXPECT_TRUE(sameItems());
    }
    // Access stops answering: its row alone is emptied of its system info and greyed.
    {
        network.at(kAccess).setSilent(true);
        ChangedCells deviceCells(devices);
        pressOverviewButton("overviewUpdate");
        QStringList accessRow;
        for (int column = 0; column <= CpropStatus_Overview1::LastSeenColumn; ++column)
            accessRow << QString("1,%1").arg(column);
        EXPECT_EQ(deviceCells.sorted(), accessRow);
        EXPECT_EQ(devices->topLevelItem(1)->text(DeviceSystemInfo), "");
        EXPECT_EQ(devices->topLevelItem(1)->foreground(DeviceName).color(),
                  devices->palette().color(QPalette::Disabled, QPalette::Text));
        EXPECT_EQ(devices->topLevelItem(0)->foreground(DeviceName).color(),
                  QTreeWidgetItem().foreground(DeviceName).color());
        EXPECT_TRUE(sameItems());
    }
}

// A pass that ends within a hand-over interval fills the topology list once,
// with its links' names and port numbers as the pass leaves them; one still
// reading after that interval shows the links known so far meanwhile.
TEST_F(StatusPagesGui, TheTopologyListIsFilledOnceByAQuickPassAndMeanwhileByASlowOne) {
    QTreeWidget *topology = overview()->topologyList();
    const MacAddress quick = testMac("02:00:00:00:10:03"), slow = testMac("02:00:00:00:10:04");
    {
        network.add(quick).with(0x0006, 0x0001).with(0x0206, 0x0024); // neighbours swapped
        network.addLink(quick, 23, kCore, 7);
        ChangedCells linkCells(topology);
        pressOverviewButton("overviewUpdate");
        ASSERT_EQ(topology->topLevelItemCount(), 2);
        EXPECT_EQ(topology->topLevelItem(1)->text(0), quick.text() + " ( SWITCH3 )");
        EXPECT_EQ(topology->topLevelItem(1)->text(1), "23");
        EXPECT_EQ(linkCells.rowsInsertedOrRemoved, 1);
        EXPECT_EQ(linkCells.sorted(), QStringList()) << "no cell written twice";
    }
    {
        network.add(slow).with(0x0006, 0x0001).replyDelay = std::chrono::milliseconds(3 * RowBatchIntervalMs);
        network.addLink(slow, 1, kCore, 8);
        overview()->refresh();
        EXPECT_TRUE(waitUntil([&] { return topology->topLevelItemCount() == 3; }));
        EXPECT_TRUE(overview()->isDiscoveryBusy()) << "shown before the pass ended";
        ASSERT_TRUE(waitUntil([this] { return !overview()->isDiscoveryBusy(); }));
        EXPECT_EQ(topology->topLevelItem(2)->text(0), slow.text() + " ( SWITCH4 )");
    }
}

// Whether a list's scroll bar was shown at each painting of `rows` rows.
class ScrollBarAtPaint : public QObject {
public:
    ScrollBarAtPaint(QTreeWidget *list, int rows) : list_(list), rows_(rows) {
        list->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && list_->topLevelItemCount() == rows_)
            shown << list_->verticalScrollBar()->isVisible();
        return false;
    }
    QList<bool> shown;

private:
    QTreeWidget *list_;
    int rows_;
};

// Rows a pass adds are laid out before the lists paint again: a list that
// gains its scroll bar with them is not painted once without it first.
TEST_F(StatusPagesGui, ListsThatGainAScrollBarWithAPassesRowsPaintOnlyWithIt) {
    QTreeWidget *devices = overview()->deviceList(), *topology = overview()->topologyList();
    ASSERT_FALSE(devices->verticalScrollBar()->isVisible());
    ASSERT_FALSE(topology->verticalScrollBar()->isVisible());
    for (int i = 0; i < 60; ++i) {
        const MacAddress mac = testMac(QString("02:00:00:00:20:%1").arg(i, 2, 16, QChar('0')).toUpper());
        network.add(mac).with(0x0006, 0x0001).with(0x0206, 0x0000);
        network.addLink(mac, 1, kCore, i % 24);
    }
    ScrollBarAtPaint devicesPainted(devices, 62), topologyPainted(topology, 61);
    // Each list painted as soon as the hand-over that added its rows is done.
    QObject paintAtOnce;
    for (QTreeWidget *list : {devices, topology})
        QObject::connect(
            list->model(), &QAbstractItemModel::rowsInserted, &paintAtOnce, [list] { list->viewport()->repaint(); },
            Qt::QueuedConnection);
    pressOverviewButton("overviewUpdate");
    QCoreApplication::processEvents(); // the lists paint
    EXPECT_EQ(devices->topLevelItemCount(), 62);
    EXPECT_EQ(topology->topLevelItemCount(), 61);
    ASSERT_FALSE(devicesPainted.shown.isEmpty());
    ASSERT_FALSE(topologyPainted.shown.isEmpty());
    EXPECT_FALSE(devicesPainted.shown.contains(false)) << devicesPainted.shown.size() << " paintings";
    EXPECT_FALSE(topologyPainted.shown.contains(false)) << topologyPainted.shown.size() << " paintings";
}

// "Last seen" follows the library's ages between passes: no hello is sent
// and no register read for it, and the column sorts by the new ages.
TEST_F(StatusPagesGui, LastSeenFollowsTheLibrarysAgeWithoutAPass) {
    QTreeWidget *devices = overview()->deviceList();
    ASSERT_EQ(devices->topLevelItemCount(), 2);
    const auto lastSeen = [devices](const MacAddress &mac) {
        for (int row = 0; row < devices->topLevelItemCount(); ++row)
            if (devices->topLevelItem(row)->text(1) == mac.text())
                return devices->topLevelItem(row)->text(CpropStatus_Overview1::LastSeenColumn);
        return QStringLiteral("<no row>");
    };
    EXPECT_EQ(lastSeen(kCore), "0 s ago");
    network.clearLog(); // the hellos and register reads so far

    network.at(kCore).age = 194;
    network.at(kAccess).age = 14;
    ASSERT_TRUE(waitUntil([&] { return lastSeen(kCore) == "3 min ago"; }, std::chrono::seconds(5)));
    EXPECT_EQ(lastSeen(kAccess), "14 s ago");
    devices->sortByColumn(CpropStatus_Overview1::LastSeenColumn, Qt::AscendingOrder);
    EXPECT_EQ(devices->topLevelItem(0)->text(1), kAccess.text());
    network.at(kAccess).age = 7300;
    ASSERT_TRUE(waitUntil([&] { return lastSeen(kAccess) == "2 h ago"; }, std::chrono::seconds(5)));
    EXPECT_EQ(devices->topLevelItem(0)->text(1), kCore.text());
    EXPECT_TRUE(network.hellosSent().isEmpty());
    EXPECT_TRUE(network.log().isEmpty());
}

// A refresh that fails keeps what the last one read from that switch,
// greyed and with the time it was read, beside its one message; a switch
// never read gives an empty list.
TEST_F(StatusPagesGui, AFailedRefreshKeepsTheLastRowsGreyedWithTheirTime) {
    showPortStatus();
    CColorListCtrl *list = portStatus()->portList();
    ASSERT_EQ(list->rowCount(), 26);
    const QString linked = list->cellText(0, 1);
    EXPECT_EQ(list->cellTextColor(0, 1), CColorListCtrl::GREEN);

    network.at(kCore).setSilent(true);
    boxes.clear();
    portStatus()->refresh();
    ASSERT_EQ(boxes.texts(), QStringList{"get register error"});
    EXPECT_EQ(boxes.shown()[0].caption, "error");
    EXPECT_EQ(boxes.shown()[0].icon, QMessageBox::Warning);
    ASSERT_EQ(list->rowCount(), 26);
    EXPECT_EQ(list->cellText(0, 1), linked);
    for (int row : {0, 25})
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(list->cellTextColor(row, column), CColorListCtrl::DARKGRAY) << row << "," << column;
    auto *readAt = portStatus()->findChild<QLabel *>(QStringLiteral("portStatusReadAt"));
    ASSERT_TRUE(readAt);
    EXPECT_TRUE(readAt->isVisible());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Read at \\d\\d:\\d\\d:\\d\\d; the last refresh failed$"))
                    .match(readAt->text())
                    .hasMatch())
        << readAt->text().toStdString();

    // Read again: current rows in their colours, no mark.
    network.at(kCore).setSilent(false);
    portStatus()->refresh();
    EXPECT_EQ(list->cellTextColor(0, 1), CColorListCtrl::GREEN);
    EXPECT_EQ(list->cellTextColor(0, 0), CColorListCtrl::DEF_TEXT);
    EXPECT_FALSE(readAt->isVisible());

    // Another switch that does not answer: none of the first one's rows.
    network.at(kAccess).setSilent(true);
    boxes.clear();
    select(kAccess);
    EXPECT_EQ(boxes.texts(), QStringList{"get register error"});
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_FALSE(readAt->isVisible());
}

} // namespace
