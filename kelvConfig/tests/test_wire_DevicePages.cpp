// The Device Features and Device Security pages over the wire, against the
// simulated demo network: core (26 ports, IGMP snooping on, router port G1)
// and access (24 ports, port-map variant 1).
#include "support/BenchTest.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/WaitUntil.h"

#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchAccess.h"
#include "core/switch/SwitchLibrary.h"
#include "pages/propConfig_DeviceConfig.h"
#include "pages/propSecurity_Device.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <optional>
#include <thread>

namespace {

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

constexpr int kIgmpControl = 0x0308;
constexpr int kAuthKey = 0x0209;

class DevicePagesOnBench : public BenchTest {
protected:
    // With the key the settings file gives the switch.
    void activate(const QString &mac) {
        activeSwitch().setIdentity(testMac(mac), authKeyOf(mac));
        ASSERT_TRUE(ReadPortMapVariant());
    }

    template <typename T>
    T *child(QWidget &page, const QString &name) {
        T *widget = page.findChild<T *>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }

    void click(QWidget &page, const QString &name) { child<QPushButton>(page, name)->click(); }

    // The simulated switch's own key.
    int simKey(const QString &mac) {
        for (const kelvsim::SimSwitchInfo &info : sim->switches())
            if (info.mac == simMac(mac))
                return info.key;
        return -1;
    }

    MessageBoxRecorder boxes;
};

TEST_F(DevicePagesOnBench, DeviceFeaturesShowUpdateSaveAndLoadIntoAnotherSwitch) {
    activate(kCore);
    CpropConfig_DeviceConfig page;
    page.show();
    EXPECT_TRUE(child<QRadioButton>(page, "igmpEnable")->isChecked());
    EXPECT_EQ(child<QLineEdit>(page, "routerPortReport")->text(), "25"); // chip port 24, not "G1"

    sim->pokeRegister(simMac(kCore), kIgmpControl, 0xFF07);
    child<QRadioButton>(page, "igmpDisable")->click();
    click(page, "deviceFeaturesUpdate");
    EXPECT_EQ(sim->readRegister(simMac(kCore), kIgmpControl), 0xFF06u);
    EXPECT_TRUE(child<QRadioButton>(page, "igmpDisable")->isChecked());

    const QString path = ConfigFiles::saveActiveSwitchConfig().path;
    EXPECT_EQ(IniFile(path).readString("Device Config", "IGMP", "<absent>"), "0xFF06");

    // Into access while core stays active: only bit 0 changes, the page stays.
    sim->pokeRegister(simMac(kAccess), kIgmpControl, 0xAB01);
    sim->pokeRegister(simMac(kCore), kIgmpControl, 0x0001);
    ConfigFiles::loadInto(loadTargetIdentity(testMac(kAccess)), path, true);
    EXPECT_EQ(sim->readRegister(simMac(kAccess), kIgmpControl), 0xAB00u);
    EXPECT_EQ(sim->readRegister(simMac(kCore), kIgmpControl), 0x0001u);
    EXPECT_TRUE(child<QRadioButton>(page, "igmpDisable")->isChecked());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(DevicePagesOnBench, DeviceSecurityChangesTheKeyEverywhereOnlyWhenTheSwitchTookIt) {
    const IniFile settings = settingsFile();
    settings.writeString(Ini::Application, Ini::AuthEditKey, "1");
    settings.writeString("SWDB", "count", "1");
    settings.writeString("SWDB", "sw1", kAccess);
    sim->pokeRegister(simMac(kAccess), 0x0201, 0x0002); // chip port 1: user port 1 under variant 1
    sim->pokeRegister(simMac(kAccess), 0x0202, 0x0000);
    activate(kAccess);

    CpropSecurity_Device page;
    page.show();
    auto *key = child<QLineEdit>(page, "authKey");
    EXPECT_EQ(key->text(), "0x1234");
    EXPECT_FALSE(child<QCheckBox>(page, "managementBox_port1")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(page, "managementBox_port2")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(page, "managementBox_G1")->isEnabled());

    key->setText("0x4321");
    click(page, "deviceSecurityUpdate");
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(simKey(kAccess), 0x4321);
    EXPECT_EQ(sim->readRegister(simMac(kAccess), 0x0201), 0x0002u); // the masks as shown
    EXPECT_EQ(activeSwitch().authKey(), 0x4321);
    EXPECT_EQ(settings.readString(Ini::Auth, kAccess, "<absent>"), "0x4321");
    EXPECT_EQ(key->text(), "0x4321"); // the refresh read with the new key

    // The library's unicast hello goes out with the new key and is answered.
    sim->clearRequestLog();
    switchLibrary().sendHello(LibraryDefaultAuthKey);
    EXPECT_TRUE(kelvtest::eventually([&] {
        for (const kelvsim::RequestRecord &record : sim->requestLog())
            if (record.opcode == kelvsim::opcode::Hello && record.destination == simMac(kAccess))
                return record.key == 0x4321 && record.result == kelvsim::result::Answered;
        return false;
    }));

    // A lost key write: the switch does not take it, the program keeps the
    // key that works. The switch comes back while the message is up, so the
    // refresh after it answers.
    sim->setFault(simMac(kAccess), kelvsim::fault::Silent, "1");
    QStringList shown;
    const MessageBoxHandler recorder = setMessageBoxHandler([&](const MessageBoxRequest &request) {
        shown.append(request.text);
        sim->setFault(simMac(kAccess), kelvsim::fault::Silent, "0");
        return QMessageBox::Ok;
    });
    key->setText("0x5555");
    click(page, "deviceSecurityUpdate");
    setMessageBoxHandler(recorder);
    EXPECT_EQ(shown, QStringList{DeviceSecurityText::keyNotConfirmed()});
    EXPECT_EQ(simKey(kAccess), 0x4321);
    EXPECT_EQ(activeSwitch().authKey(), 0x4321);
    EXPECT_EQ(settings.readString(Ini::Auth, kAccess, "<absent>"), "0x4321");
    // The refresh right after the unanswered read-back may not ask yet (its
    // late replies could still come); once they cannot, the key is shown.
    std::this_thread::sleep_for(std::chrono::milliseconds(4600));
    click(page, "deviceSecurityRefresh");
    EXPECT_EQ(key->text(), "0x4321");
    EXPECT_TRUE(activeSwitchRegisters()->read(kAuthKey));

    sim->writeRegister(simMac(kAccess), kAuthKey, LibraryDefaultAuthKey); // as the profile has it
}

} // namespace
