// The diagnostics pages against the simulated demo network, over the wire:
// the fault registers of access (24 ports, neighbours swapped, a loop and a
// trunk warning) and edge (G2 PHY absent); a script of register and PHY
// commands on core; a board programmed through core's controller, which
// takes each byte after a while; and the restart of core (saved first) and
// of access (factory defaults).
#include "support/BenchTest.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/WidgetDriver.h"

#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"
#include "pages/EditMac.h"
#include "pages/page_ScriptDiag.h"
#include "pages/propDiag_DeviceReset.h"
#include "pages/propDiag_Fault.h"
#include "widgets/EnterEdit.h"
#include "widgets/FileDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

// Beside what Bench.h says: edge's G2 PHY is absent.

QStringList lines(QListWidget *list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

class DiagnosticsOnBench : public BenchTest {
protected:
    MessageBoxRecorder boxes;
};

TEST_F(DiagnosticsOnBench, FaultInformationOfTwoSwitches) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kAccess));
    CpropDiag_Fault page;
    page.show();
    const auto field = [&](const char *name) { return namedChild<QLineEdit>(&page, name)->text(); };
    EXPECT_EQ(field("trunkPortFaultTest"), "Pass");
    EXPECT_EQ(field("networkLoopFaultTest"), "Fail");
    EXPECT_EQ(field("gigaPhy1"), "Exist");
    EXPECT_EQ(field("gigaPhy2"), "Exist");
    // Trunk group 6 is chip ports 16-19, ports 18, 17, 20, 19 under this map.
    EXPECT_EQ(lines(namedChild<QListWidget>(&page, "trunkGroupWarnings")),
              QStringList{"Link warning {port 18,17,20,19}"});
    QStringList ticked;
    for (QCheckBox *box : page.findChildren<QCheckBox *>())
        if (box->isChecked())
            ticked << box->text();
    EXPECT_EQ(ticked, QStringList{"port17"}); // chip port 17
    EXPECT_FALSE(namedChild<QCheckBox>(&page, "loopPort_G1")->isEnabled());

    ASSERT_NO_FATAL_FAILURE(makeActive(kEdge));
    page.activateAgain();
    EXPECT_EQ(field("networkLoopFaultTest"), "Pass");
    EXPECT_EQ(field("gigaPhy2"), "Not exist");
    EXPECT_TRUE(lines(namedChild<QListWidget>(&page, "trunkGroupWarnings")).isEmpty());
    EXPECT_TRUE(namedChild<QCheckBox>(&page, "loopPort_G1")->isEnabled());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(DiagnosticsOnBench, AScriptOfRegisterAndPhyCommands) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    sim->pokeRegister(simMac(kCore), 0x030B, 0);
    Cpage_ScriptDiag page;
    page.show();
    auto *command = namedChild<CEnterEdit>(&page, "commandLine");
    const auto enter = [&](const QString &line) {
        command->setText(line);
        QTest::keyClick(command, Qt::Key_Return);
        page.waitUntilIdle();
    };
    enter("gondola");
    enter("get 0x6");
    enter("set 0x30b 0x1f");
    EXPECT_EQ(reg(kCore, 0x030B), 0x1F);
    enter("set phy 3 4 0xbeef");
    enter("get phy 3 4");
    enter("get phy 2 1");  // port 2 has link
    enter("get phy 30 2"); // no PHY there
    auto *output = namedChild<QListWidget>(&page, "scriptOutput");
    EXPECT_EQ(lines(output),
              (QStringList{"get address: 0x6 value: 0x2 ", "set address: 0x30b value: 0x1f ",
                           "set phy address: 0x3 0x4 value: 0xbeef ", "get address: 0x3 0x4 value: 0xbeef ",
                           "get address: 0x2 0x1 value: 0x786d ", "get address: 0x1e 0x2 value: 0xffff "}));

    const QString path = dir.file("script.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("get 0x6\r\nset 0x30b 0x5\r\nget phy 3 2\r\nbogus\r\n");
    file.close();
    const FileDialogHandler previous = setOpenFileHandler([&](const QString &, const QString &) { return path; });
    clickNamed(&page, "runScript");
    page.waitUntilIdle();
    setOpenFileHandler(previous);
    EXPECT_EQ(lines(output).mid(6), (QStringList{"get address: 0x6 value: 0x2 ", "set address: 0x30b value: 0x5 ",
                                                 "get address: 0x3 0x2 value: 0x22 ", "bad command"}));
    EXPECT_EQ(reg(kCore, 0x030B), 0x05);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(DiagnosticsOnBench, ABoardGetsItsAddressThroughTheController) {
    setProgramClock(nullptr); // the program's real clock: the controller takes each byte after 150 ms
    sim->setSetting(kelvsim::setting::MacAckMs, "150");
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    CEditMac page;
    page.show();
    const QStringList typed{"02", "10", "2a", "30", "40", "01"};
    for (int i = 0; i < 6; ++i)
        namedChild<QLineEdit>(&page, QString("macByte%1").arg(i + 1))->setText(typed[i]);
    clickNamed(&page, "setMac");
    page.waitUntilIdle();
    sim->setSetting(kelvsim::setting::MacAckMs, "0");

    EXPECT_EQ(sim->programmedMac(simMac(kCore)), simMac(QStringLiteral("02:10:2A:30:40:01")));
    EXPECT_EQ(boxes.texts(), (QStringList{"set MAC success!!", "Please put the next board to set MAC address"}));
    EXPECT_EQ(namedChild<QLineEdit>(&page, "macByte6")->text(), "2");
    EXPECT_EQ(lines(namedChild<QListWidget>(&page, "macLog")),
              QStringList{"set MAC address 02:10:2a:30:40:01 Success!!"});
    QFile log(AppPaths::macLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().endsWith(" set MAC address 02:10:2a:30:40:01 Success!!\n"));
}

// Last: the restarted switches come back with their saved or factory registers.
TEST_F(DiagnosticsOnBench, RestartsWithTheirQuestions) {
    sim->setSetting(kelvsim::setting::SaveMs, "0");
    sim->setSetting(kelvsim::setting::RestartMs, "0");
    CpropDiag_DeviceReset page;
    page.show();

    // core has its controller: saved first, then restarted.
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    QString asked;
    onNextModal([&](QWidget *dialog) {
        asked = dialog->objectName();
        dialog->findChild<QPushButton *>("yesButton")->click();
    });
    clickNamed(&page, "restartSwitch");
    EXPECT_EQ(asked, "restartSaveQuestion");
    EXPECT_EQ(boxes.texts(), (QStringList{"Save to hardware success", "Restart OK!!"}));
    const kelvsim::RestartState core = sim->restartState(simMac(kCore));
    EXPECT_EQ(core.restarts, 1);
    EXPECT_TRUE(core.saved);

    // access has none: the factory-defaults question, and 0x0006 (0x0001) with the restart bit.
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(makeActive(kAccess));
    sim->clearRequestLog();
    onNextModal([&](QWidget *dialog) {
        asked = dialog->objectName();
        dialog->findChild<QPushButton *>("yesButton")->click();
    });
    clickNamed(&page, "restartSwitch");
    EXPECT_EQ(asked, "factoryDefaultsQuestion");
    EXPECT_EQ(boxes.texts(), QStringList{"Restart OK!!"});
    EXPECT_EQ(sim->restartState(simMac(kAccess)).restarts, 1);
    bool restartWritten = false;
    for (const kelvsim::RequestRecord &request : sim->requestLog())
        restartWritten |= request.reg == 0x0000 && request.value == 0x0003;
    EXPECT_TRUE(restartWritten);

    sim->setSetting(kelvsim::setting::SaveMs, "2000");
    sim->setSetting(kelvsim::setting::RestartMs, "2000");
}

} // namespace
