// The Global and QoS Configuration pages against the simulated demo network:
// refresh, Update, and a configuration file saved from one switch and loaded
// into another, over the real wire.
#include "support/Bench.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"

#include "core/ActiveSwitch.h"
#include "core/ConfigFiles.h"
#include "core/ProgramState.h"
#include "core/SwitchAccess.h"
#include "pages/propConfig_Global.h"
#include "pages/propConfig_QOS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

const QString kCore = QStringLiteral("02:00:00:00:10:01");   // 26 ports, identity port map
const QString kAccess = QStringLiteral("02:00:00:00:10:02"); // 24 ports, neighbours swapped
const QString kEdge = QStringLiteral("02:00:00:00:10:03");   // 26 ports, even chip ports first

class GlobalQosOnBench : public ::testing::Test {
protected:
    void SetUp() override {
        sim.emplace(kelvsim::SimControl::fromEnvironment());
        sim->setFaultAll("silent", "0");
        ASSERT_TRUE(discoverSwitches(3));
    }

    void makeActive(const QString &mac) {
        activeSwitch().setIdentity(testMac(mac), KELV_DEFAULT_AUTH_KEY);
        ASSERT_TRUE(ReadPortMapVariant());
    }
    int reg(const QString &mac, int address) { return int(sim->readRegister(simMac(mac), quint16(address))); }
    void poke(const QString &mac, int address, int value) { sim->pokeRegister(simMac(mac), quint16(address), value); }

    template <typename Widget>
    static Widget *child(QWidget *page, const QString &name) {
        Widget *widget = page->findChild<Widget *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Clicks near the left edge: a radio button or check box answers only on its indicator and text.
    static void click(QWidget *page, const QString &name) {
        QAbstractButton *button = child<QAbstractButton>(page, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(8, button->width() / 2), button->height() / 2));
    }

    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    MessageBoxRecorder boxes;
    std::optional<kelvsim::SimControl> sim;
};

TEST_F(GlobalQosOnBench, PagesReadAndUpdateAndTheirSectionsCarryToAnotherSwitch) {
    poke(kAccess, 0x0607, 0x8012);
    poke(kAccess, 0x0400, 0x0013);
    poke(kAccess, 0x0401, 0x0002);
    poke(kAccess, 0x0402, 0x0000);
    ASSERT_NO_FATAL_FAILURE(makeActive(kAccess));
    ASSERT_EQ(activeSwitch().portCount(), 24);

    CpropConfig_Global global;
    global.show();
    EXPECT_TRUE(child<QRadioButton>(&global, "backPressureDisable")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&global, "broadcastStormDisable")->isChecked());
    click(&global, "backPressureEnable");
    click(&global, "globalUpdate");
    EXPECT_EQ(reg(kAccess, 0x0607), 0x8010);
    EXPECT_TRUE(child<QRadioButton>(&global, "backPressureEnable")->isChecked());

    CpropConfig_QOS qos;
    qos.show();
    EXPECT_TRUE(child<QRadioButton>(&qos, "adaptedFlowControlDisable")->isChecked());
    EXPECT_EQ(child<QComboBox>(&qos, "qosRatio")->currentText(), "16:1");
    EXPECT_TRUE(child<QCheckBox>(&qos, "forcedHigh_port1")->isChecked()); // chip port 1 under this map
    EXPECT_FALSE(child<QCheckBox>(&qos, "forcedHigh_G1")->isEnabled());
    click(&qos, "qosAllPorts");
    click(&qos, "adaptedFlowControlEnable");
    child<QComboBox>(&qos, "qosRatio")->setCurrentIndex(3);
    click(&qos, "qosUpdate");
    EXPECT_EQ(reg(kAccess, 0x0400), 0x001F);
    EXPECT_EQ(reg(kAccess, 0x0401), 0xFFFF);
    EXPECT_EQ(reg(kAccess, 0x0402), 0x03FF); // G1 and G2 are ticked too
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Save from the active switch, load into the edge switch.
    const QString path = ConfigFiles::saveActiveSwitchConfig();
    EXPECT_EQ(IniFile(path).readString("Global Config", "value", ""), "0x8010");
    EXPECT_EQ(IniFile(path).readString("QoS Config", "FSPport2", ""), "0x3FF");
    poke(kEdge, 0x0607, 0x4002);
    LoadTarget.store(testMac(kEdge));
    ConfigFiles::loadIntoLoadTarget(path, true);
    EXPECT_EQ(reg(kEdge, 0x0607), 0x4010); // only the two option bits
    EXPECT_EQ(reg(kEdge, 0x0400), 0x001F);
    EXPECT_EQ(reg(kEdge, 0x0401), 0xFFFF);
    EXPECT_EQ(reg(kEdge, 0x0402), 0x03FF);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
