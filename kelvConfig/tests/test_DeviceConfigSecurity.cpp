// The Device Features and Device Security registers on a fake switch: the
// whole ordered log of each refresh, update, save and load, the failures at
// each step, and the key change that the switch must confirm.
#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/config/DeviceConfig.h"
#include "core/config/DeviceSecurity.h"
#include "core/base/ProgramState.h"
#include "core/switch/RegisterMessages.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchAccess.h"
#include "support/FakeSwitch.h"
#include "support/SectionRun.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const MacAddress kSwitch = testMac(QStringLiteral("02:00:00:00:10:01"));
const MacAddress kOther = testMac(QStringLiteral("02:00:00:00:10:02"));
constexpr int kKey = 0x1234;
constexpr int kNewKey = 0x4321;

using namespace DeviceSecurity;

// One switch on a fake network, active with kKey, with a settings file and
// a configuration file in a temporary working directory.
struct Fixture {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    FakeClock clock{&network};
    FakeSwitch &sw = network.add(kSwitch);
    IniFile configFile{dir.file(QStringLiteral("device.kcf"))};
    QList<RegisterError> reported;

    Fixture() {
        DiscoveredSwitchCount = 1;
        activeSwitch().setIdentity(kSwitch, kKey);
        previousReporter = setSectionErrorReporter(
            [this](const RegisterError &error, const RegisterMessageTable &) { reported.append(error); });
    }
    ~Fixture() { setSectionErrorReporter(previousReporter); }
    SectionErrorReporter previousReporter;

    std::unique_ptr<SwitchRegisters> registers() { return activeSwitchRegisters(network); }
    QString stored() const {
        return configFile.readString(deviceConfigSection().name(), DeviceConfig::IgmpKey, "<absent>");
    }
};

// ---- Device Features ----

TEST(DeviceFeatures, RouterPortTextListsBitPositionsPlusOne) {
    const std::pair<int, QString> cases[] = {
        {0x0000, ""},
        {0x0001, "1"},
        {0x0005, "1,3"},
        {0x3000000, "25,26"},
        {0x1000000, "25"},
        {0x4000000, ""}, // bit 26 is no port
        {0x3FFFFFF, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26"},
    };
    for (const auto &[report, text] : cases)
        EXPECT_EQ(DeviceConfig::routerPortText(report), text) << std::hex << report;
}

TEST(DeviceFeatures, EachStepReadsAndWritesInOrder) {
    struct Case {
        const char *name;
        int control;          // 0x0308 before
        int report;           // 0x0309
        QString storedBefore; // "IGMP" in the file before ("" = none)
        std::function<void(Fixture &)> step;
        QStringList log;
        int controlAfter;
        QString storedAfter;
    };
    const auto refresh = [](bool igmp, QString ports) {
        return [igmp, ports](Fixture &f) {
            const auto reading = DeviceConfig::readFeatures(*f.registers());
            EXPECT_EQ(reading.value.igmpSnooping, igmp);
            EXPECT_EQ(reading.value.routerPorts, ports);
            EXPECT_FALSE(reading.error);
        };
    };
    const auto update = [](bool enable) {
        return [enable](Fixture &f) { EXPECT_TRUE(DeviceConfig::writeIgmpSnooping(*f.registers(), enable)); };
    };
    const auto save = [](Fixture &f) { saveSection(deviceConfigSection(), *f.registers(), f.configFile, f.clock); };
    const auto load = [](Fixture &f) { loadSection(deviceConfigSection(), *f.registers(), f.configFile, f.clock); };
    const Case cases[] = {
        {"refresh",
         0xFF07,
         0x3000000,
         "",
         refresh(true, "25,26"),
         {"read 0x0308 -> 0xFF07", "read 0x0309 -> 0x3000000"},
         0xFF07,
         "<absent>"},
        {"refresh, disabled and no router port",
         0xFFFE,
         0,
         "",
         refresh(false, ""),
         {"read 0x0308 -> 0xFFFE", "read 0x0309 -> 0x0000"},
         0xFFFE,
         "<absent>"},
        {"update enables, keeping the other bits",
         0xFFFE,
         0,
         "",
         update(true),
         {"read 0x0308 -> 0xFFFE", "write 0x0308 = 0xFFFF"},
         0xFFFF,
         "<absent>"},
        {"update disables",
         0xFF07,
         0,
         "",
         update(false),
         {"read 0x0308 -> 0xFF07", "write 0x0308 = 0xFF06"},
         0xFF06,
         "<absent>"},
        {"save stores the whole register", 0xFF06, 0, "0x1", save, {"read 0x0308 -> 0xFF06"}, 0xFF06, "0xFF06"},
        {"load of 0x0 clears only bit 0",
         0xFF07,
         0,
         "0x0",
         load,
         {"read 0x0308 -> 0xFF07", "write 0x0308 = 0xFF06"},
         0xFF06,
         "0x0"},
        {"load applies bit 0 only",
         0x0100,
         0,
         "0xFFFE1",
         load,
         {"read 0x0308 -> 0x0100", "write 0x0308 = 0x0101"},
         0x0101,
         "0xFFFE1"},
        {"load without the key touches nothing", 0xFF07, 0, "", load, {}, 0xFF07, "<absent>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.sw.with(DeviceConfig::IgmpControlRegister, c.control).with(DeviceConfig::RouterPortRegister, c.report);
        if (!c.storedBefore.isEmpty())
            f.configFile.writeString(deviceConfigSection().name(), DeviceConfig::IgmpKey, c.storedBefore);
        c.step(f);
        EXPECT_EQ(f.network.log(), c.log);
        EXPECT_EQ(f.sw.reg(DeviceConfig::IgmpControlRegister), c.controlAfter);
        EXPECT_EQ(f.stored(), c.storedAfter);
        EXPECT_TRUE(f.reported.isEmpty());
    }
}

TEST(DeviceFeatures, AFailureEndsTheStepWithItsText) {
    struct Case {
        const char *name;
        RegisterOp failingOp;
        int failingReg;
        std::function<std::optional<RegisterError>(Fixture &)> step;
        QStringList log; // nothing after the failure
        QString text;
    };
    const auto refresh = [](Fixture &f) {
        const auto reading = DeviceConfig::readFeatures(*f.registers());
        // A failed report leaves only the report unread.
        EXPECT_EQ(reading.value.igmpSnooping.has_value(), reading.error->reg == DeviceConfig::RouterPortRegister);
        EXPECT_FALSE(reading.value.routerPorts);
        return reading.error;
    };
    const auto update = [](Fixture &f) -> std::optional<RegisterError> {
        const RegisterStatus written = DeviceConfig::writeIgmpSnooping(*f.registers(), true);
        return written ? std::nullopt : std::optional(written.error());
    };
    const auto reported = [](const std::function<void(Fixture &)> &run) {
        return [run](Fixture &f) -> std::optional<RegisterError> {
            run(f);
            EXPECT_LE(f.reported.size(), 1);
            return f.reported.isEmpty() ? std::nullopt : std::optional(f.reported.first());
        };
    };
    const auto save =
        reported([](Fixture &f) { saveSection(deviceConfigSection(), *f.registers(), f.configFile, f.clock); });
    const auto load =
        reported([](Fixture &f) { loadSection(deviceConfigSection(), *f.registers(), f.configFile, f.clock); });
    const Case cases[] = {
        {"refresh at the control", RegisterOp::Read, 0x0308, refresh, {"read 0x0308 failed"}, "get register error"},
        {"refresh at the report",
         RegisterOp::Read,
         0x0309,
         refresh,
         {"read 0x0308 -> 0x0006", "read 0x0309 failed"},
         "get register error"},
        {"update read", RegisterOp::Read, 0x0308, update, {"read 0x0308 failed"}, "get register error"},
        {"update write",
         RegisterOp::Write,
         0x0308,
         update,
         {"read 0x0308 -> 0x0006", "write 0x0308 = 0x0007 failed"},
         "Set register error"},
        {"save read", RegisterOp::Read, 0x0308, save, {"read 0x0308 failed"}, "get register error"},
        {"load read", RegisterOp::Read, 0x0308, load, {"read 0x0308 failed"}, "get register error"},
        {"load write",
         RegisterOp::Write,
         0x0308,
         load,
         {"read 0x0308 -> 0x0006", "write 0x0308 = 0x0007 failed"},
         "Set register error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.sw.with(DeviceConfig::IgmpControlRegister, 0x0006);
        f.configFile.writeString(deviceConfigSection().name(), DeviceConfig::IgmpKey, "0x1");
        f.sw.failOn(c.failingOp, c.failingReg);
        const std::optional<RegisterError> error = c.step(f);
        ASSERT_TRUE(error);
        const int tried = c.failingOp == RegisterOp::Write ? 7 : 0;
        EXPECT_EQ(*error, (RegisterError{c.failingOp, c.failingReg, tried, kSwitch}));
        EXPECT_EQ(registerMessage(*error, standardRegisterMessages()), (RegisterMessage{c.text, "error"}));
        EXPECT_EQ(f.network.log(), c.log);
        EXPECT_EQ(f.stored(), "0x1"); // a failed save keeps what the file had
    }
}

TEST(DeviceFeatures, ConfigFilesSaveTheSectionAndLoadItIntoTheLoadTarget) {
    Fixture f;
    configSections().clear(); // this section alone, through the menu commands
    configSections().add(&deviceConfigSection());
    FakeSwitch &target = f.network.add(kOther).with(DeviceConfig::IgmpControlRegister, 0x0F00);
    f.sw.with(DeviceConfig::IgmpControlRegister, 0x00A1);
    activeSwitch().setIdentity(kSwitch, 0x5555);

    const QString path = ConfigFiles::saveActiveSwitchConfig(f.network).path;
    EXPECT_EQ(IniFile(path).readString("Device Config", "IGMP", "<absent>"), "0xA1");

    // Loaded into another switch than the active one, with the active key.
    f.network.clearLog();
    ConfigFiles::loadInto(loadTargetIdentity(kOther), path, false, f.network);
    EXPECT_EQ(f.network.log(),
              QStringList({"read 0x0308 -> 0x0F00 @02:00:00:00:10:02", "write 0x0308 = 0x0F01 @02:00:00:00:10:02"}));
    for (const RegisterAccess &access : f.network.accesses())
        EXPECT_EQ(access.authKey, 0x5555);
    EXPECT_EQ(target.reg(DeviceConfig::IgmpControlRegister), 0x0F01);

    // Nothing while no switch is discovered.
    f.network.clearLog();
    DiscoveredSwitchCount = 0;
    ConfigFiles::loadInto(loadTargetIdentity(kOther), path, false, f.network);
    ConfigFiles::saveActiveSwitchConfig(f.network);
    EXPECT_EQ(f.network.log(), QStringList());
}

// ---- Device Security ----

TEST(DeviceSecurity, KeyFieldAcceptsOnlyAWholeNumberUpTo0xFFFF) {
    const std::pair<QString, std::optional<int>> cases[] = {
        {"0x1234", 0x1234},
        {"0X1234", 0x1234},
        {"4660", 4660},
        {"0xffff", 0xFFFF},
        {"65535", 65535},
        {" 0x12 ", 0x12},
        {"0", 0},
        {"0x0000", 0},
        {"007", 7},
        {"12g4", {}},
        {"", {}},
        {"0x", {}},
        {"abc", {}},
        {"-1", {}},
        {"65536", {}},
        {"0x10000", {}},
        {"0x12 34", {}},
        {"+5", {}},
        {"0x1g", {}},
        {"99999999999999999999", {}},
        {QString::fromUtf8("١٢"), {}}, // Arabic-Indic digits
    };
    for (const auto &[text, key] : cases)
        EXPECT_EQ(parseKeyField(text), key) << text.toStdString();
    EXPECT_EQ(keyFieldText(0xABCD), "0xabcd");
}

TEST(DeviceSecurity, MasksAndTicksFollowThePortMap) {
    const PortSet all = PortSet::allPorts(26);
    const PortSet none;
    struct Case {
        const char *name;
        PortSet ticks;
        int portCount;
        int variant;
        Masks masks;
        bool refusesEvery;
    };
    PortSet port13Off = all; // user port 13 is chip port 1 under variant 2
    port13Off.set(12, false);
    PortSet onlyG2 = none;
    onlyG2.set(25);
    PortSet onlyG2On24 = onlyG2; // a 24-port switch has no G2
    const Case cases[] = {
        {"24 ports, all ticked", all, 24, 0, {0, 0}, false},
        {"24 ports, none", none, 24, 0, {0xFFFF, 0x00FF}, true},
        {"26 ports, none", none, 26, 0, {0xFFFF, 0x03FF}, true},
        {"26 ports, only G2", onlyG2, 26, 0, {0xFFFF, 0x01FF}, false},
        {"24 ports, only G2 (no such port)", onlyG2On24, 24, 0, {0xFFFF, 0x00FF}, true},
        {"variant 2", port13Off, 26, 2, {0x0002, 0}, false},
        {"variant 1", port13Off, 24, 1, {0x2000, 0}, false}, // user port 13 is chip port 13
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(masksFromTicks(c.ticks, c.portCount, c.variant), c.masks);
        EXPECT_EQ(refusesEveryPort(c.masks, c.portCount), c.refusesEvery);
        EXPECT_EQ(authorisesNoPort(c.ticks, c.portCount), c.refusesEvery); // the question before the write
    }

    // 0x0001 in the low mask under the identity map: port1 off, port2..16 on;
    // the high mask of a 24-port switch leaves G1 and G2 as they were.
    PortSet ticks = none;
    ticks.set(24);
    applyMaskLow(ticks, 0x0001, 0);
    applyMaskHigh(ticks, 0x0000, 24, 0);
    for (int u = 0; u < 24; ++u)
        EXPECT_EQ(ticks.contains(u), u != 0) << u;
    EXPECT_TRUE(ticks.contains(24));
    EXPECT_FALSE(ticks.contains(25));
    applyMaskHigh(ticks, 0x0300, 26, 0); // bits 8, 9: G1, G2 refused
    EXPECT_FALSE(ticks.contains(24));
    applyMaskLow(ticks, 0x0002, 2); // chip port 1 is user port 13
    EXPECT_FALSE(ticks.contains(12));
    EXPECT_TRUE(ticks.contains(0));
}

// The port toward the workstation comes from the switch's own link whose
// neighbour is the workstation's adapter, under the switch's port map.
TEST(DeviceSecurity, ThePortTowardTheWorkstationIsTheSwitchsLinkToItsAdapter) {
    const MacAddress workstation = testMac(QStringLiteral("02:00:00:00:00:01"));
    const MacAddress neighbour = testMac(QStringLiteral("02:00:00:00:00:09"));
    struct Case {
        const char *name;
        QList<DiscoveredLink> links;
        int variant;
        int portCount;
        PortSet expected;
    };
    const Case cases[] = {
        {"chip port 2, identity map", {{kSwitch, 2, workstation, 0, 5}}, 0, 26, {2}},
        {"chip port 2 under swapped neighbours", {{kSwitch, 2, workstation, 0, 5}}, 1, 26, {3}},
        {"G1", {{kSwitch, 24, workstation, 0, 5}}, 0, 26, {24}},
        {"G1 of a switch without gigabit ports", {{kSwitch, 24, workstation, 0, 5}}, 0, 24, {}},
        {"a link to another device", {{kSwitch, 2, neighbour, 4, 5}}, 0, 26, {}},
        {"another switch's link to the workstation", {{kOther, 2, workstation, 0, 5}}, 0, 26, {}},
        {"the freshest of two links counts",
         {{kSwitch, 5, workstation, 1, 300}, {kSwitch, 2, workstation, 0, 3}, {kSwitch, 7, neighbour, 0, 0}},
         0,
         26,
         {2}},
        {"a port the chip does not have", {{kSwitch, 40, workstation, 0, 5}}, 0, 26, {}},
        {"no links", {}, 0, 26, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(portsTowardWorkstation(c.links, kSwitch, workstation, c.variant, c.portCount), c.expected);
    }
}

TEST(DeviceSecurity, RefreshReadsEachRegisterAndGoesOnAfterAFailure) {
    constexpr int None = -1;
    struct Case {
        const char *name;
        QList<int> failing;  // in the order they fail
        const char *keyText; // "" when not read
        int maskLow, maskHigh;
        QStringList log;
    };
    const Case cases[] = {
        {"all answered",
         {},
         "0xbeef",
         0x0001,
         0x0300,
         {"read 0x0209 -> 0x1BEEF", "read 0x0201 -> 0x0001", "read 0x0202 -> 0x0300"}},
        {"key fails",
         {0x0209},
         "",
         0x0001,
         0x0300,
         {"read 0x0209 failed", "read 0x0201 -> 0x0001", "read 0x0202 -> 0x0300"}},
        {"low mask fails",
         {0x0201},
         "0xbeef",
         None,
         0x0300,
         {"read 0x0209 -> 0x1BEEF", "read 0x0201 failed", "read 0x0202 -> 0x0300"}},
        {"high mask fails",
         {0x0202},
         "0xbeef",
         0x0001,
         None,
         {"read 0x0209 -> 0x1BEEF", "read 0x0201 -> 0x0001", "read 0x0202 failed"}},
        {"both masks fail: the first is kept",
         {0x0201, 0x0202},
         "0xbeef",
         None,
         None,
         {"read 0x0209 -> 0x1BEEF", "read 0x0201 failed", "read 0x0202 failed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.sw.with(AuthKeyRegister, 0x1BEEF).with(MaskLowRegister, 0x0001).with(MaskHighRegister, 0x0300);
        for (int reg : c.failing)
            f.sw.failOn(RegisterOp::Read, reg);
        const RegisterReading<SecuritySettings> reading = readSecurity(*f.registers());
        EXPECT_EQ(reading.value.keyText.value_or(""), c.keyText); // low 16 bits only
        EXPECT_EQ(reading.value.maskLow.value_or(None), c.maskLow);
        EXPECT_EQ(reading.value.maskHigh.value_or(None), c.maskHigh);
        EXPECT_EQ(f.network.log(), c.log);
        if (c.failing.isEmpty())
            EXPECT_FALSE(reading.error);
        else
            EXPECT_EQ(reading.error, (RegisterError{RegisterOp::Read, c.failing.first(), 0, kSwitch}));
    }
}

// The fake switch takes a written key as the only one it answers, as a real
// switch does; without this the write is "lost".
void takesWrittenKeys(FakeSwitch &sw) {
    sw.requireKey(kKey);
    sw.afterWrite = [](FakeSwitch &self, int reg, int value) {
        if (reg == AuthKeyRegister)
            self.requireKey(value & 0xFFFF);
    };
}

TEST(DeviceSecurity, UpdateWritesMasksThenTheKeyAndAdoptsItOnlyWhenTheSwitchAnswersIt) {
    struct Case {
        const char *name;
        std::optional<int> newKey;
        bool switchTakesKeys;
        std::optional<std::pair<RegisterOp, int>> failing;
        RegisterResult<KeyChange> change;
        QStringList log;
        QList<int> keys; // key of each access
        // Set: the switch answers any key and its key register holds this
        // after the key write (switchTakesKeys aside).
        std::optional<int> answersAnyKeyHolding = {};
    };
    const QStringList masks{"write 0x0201 = 0xFFFE", "write 0x0202 = 0x00FF"};
    const Case cases[] = {
        {"masks only", {}, true, {}, KeyChange::Unchanged, masks, {kKey, kKey}},
        {"key confirmed",
         kNewKey,
         true,
         {},
         KeyChange::Adopted,
         masks + QStringList{"write 0x0209 = 0x4321", "read 0x0209 -> 0x4321"},
         {kKey, kKey, kKey, kNewKey}},
        {"key write lost: asked three times",
         kNewKey,
         false,
         {},
         KeyChange::NotConfirmed,
         masks + QStringList{"write 0x0209 = 0x4321", "read 0x0209 failed", "read 0x0209 failed", "read 0x0209 failed"},
         {kKey, kKey, kKey, kNewKey, kNewKey, kNewKey}},
        {"the read-back's reply lost: asked again",
         kNewKey,
         true,
         std::pair{RegisterOp::Read, AuthKeyRegister},
         KeyChange::Adopted,
         masks + QStringList{"write 0x0209 = 0x4321", "read 0x0209 failed", "read 0x0209 -> 0x4321"},
         {kKey, kKey, kKey, kNewKey, kNewKey}},
        {"the new key reads back another value",
         kNewKey,
         false,
         {},
         KeyChange::NotConfirmed,
         masks + QStringList{"write 0x0209 = 0x4321", "read 0x0209 -> 0x1234"},
         {kKey, kKey, kKey, kNewKey},
         kKey},
        {"the new key reads back in the low 16 bits",
         kNewKey,
         false,
         {},
         KeyChange::Adopted,
         masks + QStringList{"write 0x0209 = 0x4321", "read 0x0209 -> 0x14321"},
         {kKey, kKey, kKey, kNewKey},
         0x14321},
        {"key write fails",
         kNewKey,
         true,
         std::pair{RegisterOp::Write, AuthKeyRegister},
         RegisterError{RegisterOp::Write, AuthKeyRegister, kNewKey, kSwitch},
         masks + QStringList{"write 0x0209 = 0x4321 failed"},
         {kKey, kKey, kKey}},
        {"mask writes fail: the key still goes",
         kNewKey,
         true,
         std::pair{RegisterOp::Write, MaskLowRegister},
         KeyChange::Adopted,
         QStringList{"write 0x0201 = 0xFFFE failed", masks[1], "write 0x0209 = 0x4321", "read 0x0209 -> 0x4321"},
         {kKey, kKey, kKey, kNewKey}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.answersAnyKeyHolding)
            f.sw.afterWrite = [holding = *c.answersAnyKeyHolding](FakeSwitch &self, int reg, int) {
                if (reg == AuthKeyRegister)
                    self.setReg(reg, holding);
            };
        else if (c.switchTakesKeys)
            takesWrittenKeys(f.sw);
        else
            f.sw.requireKey(kKey);
        if (c.failing)
            f.sw.failOn(c.failing->first, c.failing->second);
        const PortSet ticks{0}; // only port1 authorised on a 24-port switch
        const Masks masksToWrite = masksFromTicks(ticks, 24, 0);

        const RegisterResult<KeyChange> change = writeSecurity(*f.registers(), masksToWrite, c.newKey, f.network);
        ASSERT_EQ(change.ok(), c.change.ok());
        if (change)
            EXPECT_EQ(*change, *c.change);
        else
            EXPECT_EQ(change.error(), c.change.error());
        EXPECT_EQ(f.network.log(), c.log);
        QList<int> keys;
        for (const RegisterAccess &access : f.network.accesses())
            keys.append(access.authKey);
        EXPECT_EQ(keys, c.keys);

        const bool adopted = c.change && *c.change == KeyChange::Adopted;
        EXPECT_EQ(activeSwitch().authKey(), adopted ? kNewKey : kKey);
        EXPECT_EQ(settingsFile().readString(Ini::Auth, kSwitch.text(), "<absent>"), adopted ? "0x4321" : "<absent>");
        EXPECT_EQ(authKeyOf(kSwitch.text()), adopted ? kNewKey : defaultAuthKey());
        // The next operation of any page goes out with the key the switch answers.
        EXPECT_TRUE(activeSwitchRegisters(f.network)->read(AuthKeyRegister)) << "the switch is still reachable";
    }
}

TEST(DeviceSecurity, AdoptingAKeyOfAnotherSwitchLeavesTheActiveSwitchAlone) {
    Fixture f;
    adoptAuthKey(kOther, 0xABCD, f.network);
    EXPECT_EQ(activeSwitch().authKey(), kKey);
    EXPECT_EQ(settingsFile().readString(Ini::Auth, kOther.text(), "<absent>"), "0xabcd");
}

} // namespace
