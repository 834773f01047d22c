// The Overview and Port Status pages and the Setting Active Switch dialog
// against the simulated demo network: three switches (core 26 ports with a
// controller, access 24 ports variant 1 without one, edge variant 2 with
// fibre G1) behind an unmanaged device.
#include "support/Bench.h"
#include "support/WaitUntil.h"

#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/switch/SwitchAccess.h"
#include "core/switch/SwitchLibrary.h"
#include "core/program/DiscoveryPass.h"
#include "core/status/PortStatusRows.h"
#include "core/base/ProgramState.h"
#include "dialogs/SetSwitchDlg.h"
#include "core/files/Settings.h"
#include "widgets/colorlistctrl.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "pages/propStatus_Overview1.h"
#include "pages/propStatus_PortStatus.h"
#include "mainwindow/tabulaDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace {

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

constexpr int kSystemRegister = 0x0006;

::MacAddress programMac(const QString &text) { return testMac(text); }

// The texts of the first `columns` columns of every row (all when -1).
QList<QStringList> rowsOf(QTreeWidget *list, int columns = -1) {
    QList<QStringList> rows;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < (columns < 0 ? list->columnCount() : columns); ++column)
            texts.append(list->topLevelItem(row)->text(column));
        rows.append(texts);
    }
    return rows;
}

QStringList rowOf(CColorListCtrl *list, int row) {
    QStringList texts;
    for (int column = 0; column < list->columnCount(); ++column)
        texts.append(list->cellText(row, column));
    return texts;
}

class StatusPagesOnBench : public kelvtest::DemoTest {
protected:
    void SetUp() override {
        DemoTest::SetUp();
        sim->setSetting(kelvsim::setting::RestartMs, "100");
        // Known system registers: core and edge have their controller, access
        // has had its reset acknowledged.
        kelvtest::demo::settleResets(*sim);
        switchLibrary().sendHello(LibraryDefaultAuthKey);
        ASSERT_TRUE(kelvtest::eventually([] { return kelvtest::switchCount() == 3 && kelvtest::linkCount() == 3; }));

        FirstDiscoveryPassDone = false;
        activeSwitch().reset(defaultAuthKey());
        ResetEventMode = 1;
        mainWindow = std::make_unique<CTabulaDlg>();
        overview = std::make_unique<CpropStatus_Overview1>();
        overview->setSwitchSelectorRefill([this] { mainWindow->RefillSwitchSelector(); });
        EXPECT_EQ(DiscoveredSwitchCount, 0); // creating the page clears it
    }

    void TearDown() override {
        overview.reset();
        mainWindow.reset();
        restoreBuiltInSections();
    }

    // Shows the page (its first refresh) or refreshes it, and waits for the pass.
    void runPass() {
        if (overview->isVisible())
            overview->refresh();
        else
            overview->show();
        ASSERT_TRUE(waitUntil([this] { return !overview->isDiscoveryBusy(); }));
    }

    QString setting(const QString &section, const QString &key) const {
        return settingsFile().readString(section, key, QStringLiteral("<missing>"));
    }

    ScopedWorkingDirectory dir;
    MessageBoxRecorder boxes;
    std::unique_ptr<CTabulaDlg> mainWindow;
    std::unique_ptr<CpropStatus_Overview1> overview;
};

TEST_F(StatusPagesOnBench, PassListsTheDemoSwitchesKeepsTheSwitchListAndChoosesTheFirst) {
    settingsFile().writeString(Ini::SwitchDb, "count", "1");
    settingsFile().writeString(Ini::SwitchDb, "sw1", kAccess); // already known

    runPass();
    const QString chip = QStringLiteral("0x2426"), vendor = QStringLiteral("0x4B454C56");
    // The library's age of each switch follows as "Last seen", by the clock.
    EXPECT_EQ(rowsOf(overview->deviceList(), DeviceColumnCount),
              (QList<QStringList>{{"SWITCH1", kCore, chip, vendor, "0x2"},
                                  {"SWITCH2", kAccess, chip, vendor, "0x1"},
                                  {"SWITCH3", kEdge, chip, vendor, "0x2"}}));
    EXPECT_EQ(DiscoveredSwitchCount, 3);
    EXPECT_EQ(setting(Ini::SwitchDb, "count"), "3");
    EXPECT_EQ(setting(Ini::SwitchDb, "sw1"), kAccess);
    EXPECT_EQ(setting(Ini::SwitchDb, "sw2"), kCore);
    EXPECT_EQ(setting(Ini::SwitchDb, "sw3"), kEdge);
    EXPECT_EQ(setting(Ini::System, kEdge), "SWITCH3");
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The first pass chose core; the selector refill at its end selected it and read its layout.
    EXPECT_EQ(activeSwitch().mac(), programMac(kCore));
    EXPECT_EQ(activeSwitch().layout().portCount, 26);
    QComboBox *selector = mainWindow->switchSelector();
    ASSERT_EQ(selector->count(), 3);
    EXPECT_EQ(selector->currentText(), kCore + " (SWITCH1)");

    // Later passes append nothing, keep the names the file has and leave the choice alone.
    settingsFile().writeString(Ini::System, kCore, QStringLiteral("core"));
    activeSwitch().setIdentity(programMac(kEdge), LibraryDefaultAuthKey);
    runPass();
    EXPECT_EQ(setting(Ini::SwitchDb, "count"), "3");
    EXPECT_EQ(setting(Ini::SwitchDb, "sw4"), "<missing>");
    EXPECT_EQ(overview->deviceList()->topLevelItem(0)->text(DeviceName), "core");
    EXPECT_EQ(activeSwitch().mac(), programMac(kEdge));

    // Topology ports as user ports, each under its own switch's map (access:
    // neighbours swapped, edge: even chip ports first, core: identity; the
    // unmanaged device's port stays chip port + 1), whatever switch is active.
    const QList<QStringList> topology{{kAccess + " ( SWITCH2 )", "23", "-->", kCore + " ( core )", "6"},
                                      {kEdge + " ( SWITCH3 )", "1", "-->", kAccess + " ( SWITCH2 )", "12"},
                                      {kCore + " ( core )", "25", "-->", "02:00:5E:00:00:FE", "4"}};
    for (const QString &active : {kCore, kAccess}) {
        activeSwitch().setIdentity(programMac(active), LibraryDefaultAuthKey);
        ASSERT_TRUE(ReadPortMapVariant());
        overview->refillTopology();
        EXPECT_EQ(rowsOf(overview->topologyList()), topology) << active.toStdString();
    }
}

TEST_F(StatusPagesOnBench, DoubleClickRenamesInPlaceAndAnEmptyNameStaysEmpty) {
    runPass();
    overview->activateWindow(); // an editor in an inactive window loses its focus and closes
    ASSERT_TRUE(QTest::qWaitForWindowActive(overview.get()));
    QTreeWidget *devices = overview->deviceList();
    auto renameAccess = [&](const QString &text, int key) {
        // Mouse events do not reach an offscreen view reliably; select the row
        // and send the view's double-click signal as a click on it would.
        QTreeWidgetItem *item = devices->topLevelItem(1);
        devices->setCurrentItem(item);
        emit devices->itemDoubleClicked(item, DeviceMac);
        auto *editor = qobject_cast<QLineEdit *>(devices->indexWidget(devices->model()->index(1, DeviceName)));
        ASSERT_TRUE(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key(key));
        QCoreApplication::processEvents(); // the delegate commits and closes from a queued call
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
        ASSERT_FALSE(devices->indexWidget(devices->model()->index(1, DeviceName)));
    };

    renameAccess(QStringLiteral("ignored"), Qt::Key_Escape); // a cancelled edit stores nothing
    EXPECT_EQ(setting(Ini::System, kAccess), "SWITCH2");

    renameAccess(QStringLiteral("uplink"), Qt::Key_Return);
    EXPECT_EQ(setting(Ini::System, kAccess), "uplink");
    EXPECT_EQ(devices->topLevelItem(1)->text(DeviceName), "uplink");
    EXPECT_EQ(overview->topologyList()->topLevelItem(0)->text(0), kAccess + " ( uplink )");
    EXPECT_EQ(mainWindow->switchSelector()->itemText(1), kAccess + " (uplink)");

    renameAccess(QString(), Qt::Key_Return);
    EXPECT_EQ(setting(Ini::System, kAccess), "");
    EXPECT_EQ(overview->topologyList()->topLevelItem(0)->text(0), kAccess + " (  )");
    EXPECT_EQ(mainWindow->switchSelector()->itemText(1), kAccess + " ()");
    runPass(); // an empty name is a name: none is generated
    EXPECT_EQ(devices->topLevelItem(1)->text(DeviceName), "");
    EXPECT_EQ(setting(Ini::System, kAccess), "");
}

TEST_F(StatusPagesOnBench, PortStatusShowsEveryPortOfTheActiveSwitch) {
    runPass();                                        // core becomes active: 26 ports, variant 0, G2 fibre
    sim->pokeRegister(simMac(kCore), 0x0307, 0x0001); // trunk group 1: chip ports 0, 1
    CpropStatus_PortStatus page;
    page.show();
    CColorListCtrl *list = page.portList();
    ASSERT_EQ(list->rowCount(), 26);
    EXPECT_EQ(rowOf(list, 0), QStringList({"1", "Up", "10/100TX", "100M Full", "enable", "no", "no", "trunk1"}));
    EXPECT_EQ(list->cellTextColor(0, LinkedColumn), CColorListCtrl::GREEN);
    EXPECT_EQ(list->cellTextColor(0, TrunkColumn), CColorListCtrl::BLUE);
    EXPECT_EQ(rowOf(list, 12), QStringList({"13", "Up", "10/100TX", "10M Half", "disable", "no", "no", "None"}));
    EXPECT_EQ(list->cellTextColor(12, TrunkColumn), CColorListCtrl::DEF_TEXT);
    EXPECT_EQ(rowOf(list, 8)[LinkedColumn], "Down");
    EXPECT_EQ(list->cellTextColor(8, LinkedColumn), CColorListCtrl::DEF_TEXT);
    EXPECT_EQ(rowOf(list, 24)[PortTypeColumn], "1000TX(GMII)");
    EXPECT_EQ(rowOf(list, 25), QStringList({"G2", "Up", "1000FX(TBI)", "1000M Full", "enable", "no", "no", "None"}));

    // Every activation reads the switch again.
    sim->pokeRegister(simMac(kCore), 0x0307, 0x0000);
    page.hide();
    page.show();
    EXPECT_EQ(rowOf(list, 0)[TrunkColumn], "None");

    // Access: 24 ports under variant 1; chip port 2 (10M full, no flow control) is user port 4.
    activeSwitch().setIdentity(programMac(kAccess), LibraryDefaultAuthKey);
    ASSERT_TRUE(ReadPortMapVariant());
    page.findChild<QPushButton *>(QStringLiteral("portStatusRefresh"))->click();
    ASSERT_EQ(list->rowCount(), 24);
    EXPECT_EQ(rowOf(list, 3), QStringList({"4", "Up", "10/100TX", "10M Full", "disable", "no", "no", "None"}));
    EXPECT_EQ(rowOf(list, 23)[PortColumn], "24");

    // Edge: variant 2, links on chip ports 0, 2, 4, 6 (user ports 1-4), G1 fibre.
    activeSwitch().setIdentity(programMac(kEdge), LibraryDefaultAuthKey);
    ASSERT_TRUE(ReadPortMapVariant());
    page.refresh();
    ASSERT_EQ(list->rowCount(), 26);
    for (int u : {0, 1, 2, 3})
        EXPECT_EQ(rowOf(list, u)[LinkedColumn], "Up") << u;
    EXPECT_EQ(rowOf(list, 4)[LinkedColumn], "Down");
    EXPECT_EQ(rowOf(list, 12)[LinkedColumn], "Down"); // chip port 1
    EXPECT_EQ(rowOf(list, 24)[PortTypeColumn], "1000FX(TBI)");
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(StatusPagesOnBench, SetActiveSwitchListsTheDiscoveredSwitchesAndChoosesTheLoadTarget) {
    runPass();
    settingsFile().writeString(Ini::System, kEdge, QStringLiteral("edge"));
    CSetSwitchDlg dialog;
    QComboBox *switches = dialog.switches();
    ASSERT_EQ(switches->count(), 3);
    EXPECT_EQ(switches->currentIndex(), 0);
    EXPECT_EQ(switches->itemText(2), kEdge + " (edge)");
    switches->setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.loadTarget(), programMac(kEdge));
}

// The README's demo walk-through: a switch restarted as scripts/demo.sh
// restart does it comes back with its reset flag on, and the next Update
// warns of it (reset-event mode 0, the demo's).
TEST_F(StatusPagesOnBench, AfterARestartOfASwitchWithoutItsControllerTheNextUpdateWarns) {
    runPass();
    EXPECT_TRUE(boxes.shown().isEmpty()) << "access's last reset was acknowledged";
    ResetEventMode = 0;
    ASSERT_TRUE(sim->restartNow(simMac(kAccess)).restarting);
    ASSERT_TRUE(kelvtest::eventually([&] { return !sim->restartState(simMac(kAccess)).restarting; }));
    runPass();
    EXPECT_EQ(boxes.texts(), QStringList{kAccess + " resetting flag is on"});
    EXPECT_EQ(sim->readRegister(simMac(kAccess), kSystemRegister), 0x0u) << "a warning acknowledges nothing";
}

} // namespace
