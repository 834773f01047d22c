// The Port Configuration page, its dialog and the "Port Config" section over
// the real wire against the simulated demo network: the page lists the core
// switch's ports, the dialog changes a bandwidth limit and the trunk groups,
// and a saved configuration loads into the edge switch.
#include "support/BenchTest.h"

#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/files/IniFile.h"
#include "core/base/ProgramState.h"
#include "core/switch/SwitchAccess.h"
#include "pages/propConfig_Port.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "widgets/colorlistctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

QStringList rowOf(CColorListCtrl *list, int row) {
    QStringList texts;
    for (int column = 0; column < list->columnCount(); ++column)
        texts.append(list->cellText(row, column));
    return texts;
}

class PortConfigOnBench : public BenchTest {
protected:
    MessageBoxRecorder boxes;
};

TEST_F(PortConfigOnBench, PageDialogAndSectionOnTheSimulator) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    ASSERT_EQ(activeSwitch().layout().portCount, 26);

    // The core switch as the demo profile has it: trunk group 1 on.
    CpropConfig_Port page;
    page.show();
    CColorListCtrl *list = page.portList();
    ASSERT_EQ(list->rowCount(), 26);
    EXPECT_EQ(rowOf(list, 0), QStringList({"1", "enable", "no", "no", "100M Full", "Symmetric", "trunk1"}));
    EXPECT_EQ(rowOf(list, 25)[0], "G2");
    EXPECT_EQ(PortRateTable.RxRate[5], 101); // port 6 at 100M without a limit
    EXPECT_EQ(PortRateTable.RxRate[24], 102);

    // Port 3 gets a 1M transmit limit; trunk group 2 replaces group 1.
    onNextModal([](QWidget *dialog) {
        dialog->findChild<QCheckBox *>("portBox2")->setChecked(true);
        dialog->findChild<QCheckBox *>("txBandwidthBox")->setChecked(true);
        dialog->findChild<QComboBox *>("txBandwidthList")->setCurrentIndex(4);
        EXPECT_TRUE(dialog->findChild<QCheckBox *>("trunkBox1")->isChecked()); // read from the switch
        dialog->findChild<QCheckBox *>("trunkBox1")->click();
        dialog->findChild<QCheckBox *>("trunkBox2")->click();
        dialog->findChild<QPushButton *>("okButton")->click();
    });
    page.findChild<QPushButton *>("portConfigButton")->click();
    EXPECT_EQ(sim->readRegister(simMac(kCore), 0x020B) & 0x0070, 0x0040u);
    EXPECT_EQ(sim->readRegister(simMac(kCore), 0x0307) & 0xFF, 0x02u);
    EXPECT_EQ(rowOf(list, 2), QStringList({"3", "enable", "1M bps", "no", "100M Full", "Symmetric", "trunk2"}));
    EXPECT_EQ(rowOf(list, 0)[6], "None");
    EXPECT_EQ(PortRateTable.TxRate[2], 4);

    // Save configuration, then load it into the edge switch.
    const QString path = ConfigFiles::saveActiveSwitchConfig().path;
    const IniFile file(path);
    EXPECT_EQ(file.readString("Port Config", "BandWidth_2", "<absent>"),
              QString::asprintf("0x%x", sim->readRegister(simMac(kCore), 0x020B)));
    EXPECT_EQ(file.readString("Port Config", "Trunk", "<absent>"),
              QString::asprintf("0x%x", sim->readRegister(simMac(kCore), 0x0307)));
    ConfigFiles::loadInto(loadTargetIdentity(testMac(kEdge)), path, true);
    for (int reg : {0x0608, 0x0609, 0x020A, 0x020B, 0x0216, 0x060A, 0x0616, 0x0307})
        EXPECT_EQ(sim->readRegister(simMac(kEdge), std::uint16_t(reg)),
                  sim->readRegister(simMac(kCore), std::uint16_t(reg)))
            << std::hex << reg;
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
