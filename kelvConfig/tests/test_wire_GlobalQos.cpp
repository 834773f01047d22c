// The Global and QoS Configuration pages against the simulated demo network:
// refresh, Update, and a configuration file saved from one switch and loaded
// into another, over the real wire.
#include "support/BenchTest.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/WidgetDriver.h"

#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/base/ProgramState.h"
#include "core/switch/SwitchAccess.h"
#include "pages/propConfig_Global.h"
#include "pages/propConfig_QOS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include <optional>

namespace {

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

class GlobalQosOnBench : public BenchTest {
protected:
    MessageBoxRecorder boxes;
};

TEST_F(GlobalQosOnBench, PagesReadAndUpdateAndTheirSectionsCarryToAnotherSwitch) {
    poke(kAccess, 0x0607, 0x8012);
    poke(kAccess, 0x0400, 0x0013);
    poke(kAccess, 0x0401, 0x0002);
    poke(kAccess, 0x0402, 0x0000);
    ASSERT_NO_FATAL_FAILURE(makeActive(kAccess));
    ASSERT_EQ(activeSwitch().layout().portCount, 24);

    CpropConfig_Global global;
    global.show();
    EXPECT_TRUE(namedChild<QRadioButton>(&global, "backPressureDisable")->isChecked());
    EXPECT_TRUE(namedChild<QRadioButton>(&global, "broadcastStormDisable")->isChecked());
    clickNamed(&global, "backPressureEnable");
    clickNamed(&global, "globalUpdate");
    EXPECT_EQ(reg(kAccess, 0x0607), 0x8010);
    EXPECT_TRUE(namedChild<QRadioButton>(&global, "backPressureEnable")->isChecked());

    CpropConfig_QOS qos;
    qos.show();
    EXPECT_TRUE(namedChild<QRadioButton>(&qos, "adaptedFlowControlDisable")->isChecked());
    EXPECT_EQ(namedChild<QComboBox>(&qos, "qosRatio")->currentText(), "16:1");
    EXPECT_TRUE(namedChild<QCheckBox>(&qos, "forcedHigh_port1")->isChecked()); // chip port 1 under this map
    EXPECT_FALSE(namedChild<QCheckBox>(&qos, "forcedHigh_G1")->isEnabled());
    clickNamed(&qos, "qosAllPorts");
    clickNamed(&qos, "adaptedFlowControlEnable");
    namedChild<QComboBox>(&qos, "qosRatio")->setCurrentIndex(3);
    clickNamed(&qos, "qosUpdate");
    EXPECT_EQ(reg(kAccess, 0x0400), 0x001F);
    EXPECT_EQ(reg(kAccess, 0x0401), 0xFFFF);
    EXPECT_EQ(reg(kAccess, 0x0402), 0x03FF); // G1 and G2 are ticked too
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Save from the active switch, load into the edge switch.
    const QString path = ConfigFiles::saveActiveSwitchConfig().path;
    EXPECT_EQ(IniFile(path).readString("Global Config", "value", ""), "0x8010");
    EXPECT_EQ(IniFile(path).readString("QoS Config", "FSPport2", ""), "0x3FF");
    poke(kEdge, 0x0607, 0x4002);
    ConfigFiles::loadInto(loadTargetIdentity(testMac(kEdge)), path, true);
    EXPECT_EQ(reg(kEdge, 0x0607), 0x4010); // only the two option bits
    EXPECT_EQ(reg(kEdge, 0x0400), 0x001F);
    EXPECT_EQ(reg(kEdge, 0x0401), 0xFFFF);
    EXPECT_EQ(reg(kEdge, 0x0402), 0x03FF);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
