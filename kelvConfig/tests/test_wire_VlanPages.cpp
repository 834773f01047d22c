// The VLAN pages over the real wire against the simulated demo network: a
// user builds two overlapping port-based VLANs and a tag-based one, saves
// them and sees the PVIDs; the first look at an untouched table sets it up,
// but not after a table was loaded into it;
// a configuration file of all six sections carries every register it covers
// to another switch; and the automatic reload after a reset restores the
// whole configuration before the reset is acknowledged.
#include "support/BenchTest.h"

#include "core/base/ProgramState.h"
#include "core/program/ConfigFiles.h"
#include "core/program/DiscoveryPass.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"
#include "dialogs/PortTagCtrlDlg.h"
#include "pages/propConfig_Vlan.h"
#include "pages/propConfig_VlanConfig.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/WaitUntil.h"
#include "support/WidgetDriver.h"
#include "widgets/colorlistctrl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

// A register a configuration section carries, and the bits of it that it
// carries (the Global and Device sections apply only their option bits).
struct Covered {
    int reg;
    int bits;
};

QList<Covered> coveredRegisters() {
    QList<Covered> regs;
    const auto range = [&](int first, int last, int bits = 0xFFFF) {
        for (int reg = first; reg <= last; ++reg)
            regs.append({reg, bits});
    };
    range(0x0608, 0x0609);         // Port Config: port disable
    range(0x020A, 0x0216);         //   bandwidth
    range(0x060A, 0x0616);         //   abilities
    range(0x0307, 0x0307);         //   trunk groups
    range(0x0607, 0x0607, 0x0012); // Global Config: its two option bits
    range(0x0400, 0x0402);         // QoS Config
    range(0x031D, 0x037C);         // Vlan Config: the table
    range(0x0319, 0x031C);         //   tag modes
    range(0x030C, 0x0318);         //   PVIDs
    range(0x030B, 0x030B);         // Vlan Control
    range(0x0308, 0x0308, 0x0001); // Device Config: IGMP snooping
    return regs;
}

class VlanOnBench : public BenchTest {
protected:
    // Every covered register of `mac` set to its own value, `flip` giving
    // another switch other values in every bit.
    void fillCovered(const QString &mac, bool flip) {
        for (const Covered &c : coveredRegisters()) {
            const int value = (c.reg * 0x9E37 + 0x1234) & 0xFFFF;
            poke(mac, c.reg, flip ? ~value & 0xFFFF : value);
        }
    }
    QList<int> coveredBits(const QString &mac) {
        QList<int> bits;
        for (const Covered &c : coveredRegisters())
            bits << (reg(mac, c.reg) & c.bits);
        return bits;
    }
    // The covered registers whose bits are no longer those of `before`.
    QStringList changedSince(const QString &mac, const QList<int> &before) {
        const QList<int> now = coveredBits(mac);
        QStringList out;
        for (qsizetype i = 0; i < now.size(); ++i)
            if (now[i] != before[i])
                out << QString::asprintf("0x%04X", unsigned(coveredRegisters()[i].reg));
        return out;
    }
    // The covered bits that differ between two switches, as "0xREG".
    QStringList differences(const QString &a, const QString &b) {
        QStringList out;
        for (const Covered &c : coveredRegisters())
            if ((reg(a, c.reg) & c.bits) != (reg(b, c.reg) & c.bits))
                out << QString::asprintf("0x%04X", unsigned(c.reg));
        return out;
    }

    MessageBoxRecorder boxes;
};

QStringList rowTexts(CColorListCtrl *list) {
    QStringList rows;
    for (int row = 0; row < list->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->cellText(row, column);
        rows << cells.join('|');
    }
    return rows;
}

// Adds a VLAN through the page's "Add Vlan" and the dialog.
void addVlan(CpropConfig_Vlan &page, const QStringList &ports, int vlanId = 0) {
    onNextModal([ports, vlanId](QWidget *dialog) {
        for (const QString &port : ports)
            namedChild<QCheckBox>(dialog, port)->click();
        if (vlanId) {
            clickNamed(dialog, "tagBaseRadio");
            namedChild<QLineEdit>(dialog, "vlanIdEdit")->setText(QString::number(vlanId));
        }
        clickNamed(dialog, "okButton");
    });
    clickNamed(&page, "addVlan");
}

TEST_F(VlanOnBench, TwoOverlappingPortVlansAndATagVlanAreSavedIntoPvids) {
    for (int reg = 0x030C; reg <= 0x037C; ++reg)
        poke(kCore, reg, 0);
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    CpropConfig_Vlan page;
    page.resize(900, 500);
    page.show();
    page.waitUntilIdle();
    EXPECT_EQ(page.vlanList()->rowCount(), 0);

    QStringList firstTwelve, lastThirteen;
    for (int n = 1; n <= 12; ++n)
        firstTwelve << QStringLiteral("port%1").arg(n);
    for (int n = 12; n <= 24; ++n)
        lastThirteen << QStringLiteral("port%1").arg(n);
    addVlan(page, firstTwelve);
    addVlan(page, lastThirteen);
    addVlan(page, {"port20", "G1"}, 100);
    EXPECT_EQ(rowTexts(page.vlanList()), (QStringList{"Vlan1|Port Base Vlan|NA|1,2,3,4,5,6,7,8,9,10,11,12",
                                                      "Vlan2|Port Base Vlan|NA|12,13,14,15,16,17,18,19,20,21,22,23,24",
                                                      "Vlan3|Tag Base Vlan|100|20,G1"}));

    clickNamed(&page, "saveVlan");
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown().isEmpty(); }));
    page.waitUntilIdle();
    EXPECT_EQ(boxes.texts(), QStringList{"Save vlan ok!!"});
    EXPECT_EQ(boxes.shown()[0].caption, "Success");
    EXPECT_EQ(reg(kCore, 0x0311), 0x1F01);           // port 12 in the overlap entry 31
    EXPECT_EQ(reg(kCore, 0x037A), 0xFFFF);           // entry 31: ports 1-24
    EXPECT_EQ((reg(kCore, 0x0006) >> 8) & 0x1F, 30); // the boundary
    EXPECT_EQ(reg(kCore, 0x0006) & 0x0002, 0x0002);  // the controller bit as it was
    EXPECT_EQ(reg(kCore, 0x031E), 0x0200);           // entry 0: G2, the one port in no VLAN

    CPortTagCtrlDlg tags(activeSwitchForOperation());
    const QStringList listed = rowTexts(tags.portList());
    ASSERT_EQ(listed.size(), 26);
    EXPECT_EQ(listed[0], "1|remove tag|Vlan1|0");
    EXPECT_EQ(listed[11], "12|remove tag|Vlan31|0");
    EXPECT_EQ(listed[12], "13|remove tag|Vlan2|0");
    EXPECT_EQ(listed[24], "25|remove tag|Vlan0|0");

    // The list after the save stops at the boundary, which holds every user entry.
    clickNamed(&page, "vlanRefresh");
    page.waitUntilIdle();
    EXPECT_EQ(page.vlanList()->rowCount(), 3);

    CpropConfig_VlanConfig control;
    poke(kCore, 0x030B, 0x8000);
    control.show();
    EXPECT_TRUE(namedChild<QRadioButton>(&control, "vlanFunctionDisable")->isChecked());
    clickNamed(&control, "vlanFunctionEnable");
    clickNamed(&control, "tagAwareEnable");
    clickNamed(&control, "vlanControlUpdate");
    EXPECT_EQ(reg(kCore, 0x030B), 0x8011);
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(VlanOnBench, AnUntouchedTableIsSetUpByTheFirstRefresh) {
    poke(kAccess, 0x0006, 0x1E01); // acknowledged, no controller, never set up, an old boundary
    poke(kAccess, 0x031D + 3 * 5, 0x00F0);
    poke(kAccess, 0x0310, 0x0505);
    poke(kAccess, 0x031D, 0x1234); // entry 0
    ASSERT_NO_FATAL_FAILURE(makeActive(kAccess));
    CpropConfig_Vlan page;
    page.show();
    page.waitUntilIdle();
    EXPECT_EQ(page.vlanList()->rowCount(), 0);
    EXPECT_EQ(reg(kAccess, 0x0006), 0x0041);
    EXPECT_EQ(reg(kAccess, 0x031D + 3 * 5), 0);
    EXPECT_EQ(reg(kAccess, 0x0310), 0);
    EXPECT_EQ(reg(kAccess, 0x031D), 0x1234);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(VlanOnBench, ATableLoadedIntoAnUntouchedSwitchIsWhatThePageThenShows) {
    poke(kAccess, 0x0006, 0x0001); // acknowledged, no controller, the table never set up here
    ASSERT_NO_FATAL_FAILURE(makeActive(kAccess));
    const QString path = dir.file(QStringLiteral("access.kcf"));
    IniFile(path).writeStrings({{"Vlan Config", "PostList1_3", "0xF"}, // entry 2: chip ports 0-3
                                {"Vlan Config", "PostList2_3", "0x0"},
                                {"Vlan Config", "VlanId3", "0x0"},
                                {"Vlan Config", "PortVID0", "0x0202"},
                                {"Vlan Config", "PortVID1", "0x0202"}});
    ASSERT_TRUE(ConfigFiles::loadInto(loadTargetIdentity(testMac(kAccess)), path, true));

    CpropConfig_Vlan page;
    page.show();
    page.waitUntilIdle();
    QStringList rows;
    for (int row = 0; row < page.vlanList()->rowCount(); ++row)
        rows << page.vlanList()->cellText(row, 0) + " " + page.vlanList()->cellText(row, 3);
    EXPECT_TRUE(rows.contains("Vlan2 1,2,3,4")) << rows.join(", ").toStdString();
    EXPECT_EQ(reg(kAccess, 0x030C), 0x0202);
    EXPECT_EQ(reg(kAccess, 0x030D), 0x0202);
    EXPECT_EQ(reg(kAccess, 0x0006), 0x0041);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(VlanOnBench, AConfigurationFileCarriesAllSixSectionsToAnotherSwitch) {
    fillCovered(kCore, false);
    fillCovered(kEdge, true);
    ASSERT_NO_FATAL_FAILURE(makeActive(kCore));
    const ConfigFiles::SaveResult saved = ConfigFiles::saveActiveSwitchConfig();
    ASSERT_TRUE(saved.problem.isEmpty());
    EXPECT_EQ(differences(kCore, kEdge).size(), coveredRegisters().size());

    EXPECT_TRUE(ConfigFiles::loadInto(loadTargetIdentity(testMac(kEdge)), saved.path, true));
    EXPECT_EQ(differences(kCore, kEdge), QStringList{});
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(VlanOnBench, TheReloadAfterAResetRestoresEverythingThenAcknowledges) {
    fillCovered(kAccess, false);
    poke(kAccess, 0x0006, 0x0001);
    ASSERT_NO_FATAL_FAILURE(makeActive(kAccess));
    ASSERT_TRUE(ConfigFiles::saveActiveSwitchConfig().problem.isEmpty());
    const QList<int> before = coveredBits(kAccess);

    sim->writeRegister(simMac(kAccess), 0x0000, 0x0002); // a restart: factory values, reset not acknowledged
    ASSERT_TRUE(waitUntil([&] { return !sim->restartState(simMac(kAccess)).restarting; }));
    ASSERT_EQ(reg(kAccess, 0x0006) & 0x0001, 0);
    ASSERT_FALSE(changedSince(kAccess, before).isEmpty()) << "the restart lost the configuration";

    ResetEventMode = 2;
    DiscoveryPassHooks hooks;
    hooks.clear = [] {};
    hooks.addRows = [](const QList<DeviceRow> &) {};
    std::atomic<bool> stop{false};
    runDiscoveryPass(hooks, stop);

    EXPECT_EQ(changedSince(kAccess, before), QStringList{});
    EXPECT_EQ(reg(kAccess, 0x0006) & 0x0001, 0x0001) << "acknowledged after the reload";
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
