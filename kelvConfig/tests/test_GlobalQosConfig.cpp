// The global and QoS settings on a fake switch: the whole ordered register
// log of a refresh, an update, a save and a load, the port map between port
// boxes and register bits, and a failure at every step with its text.
#include "core/program/ConfigFiles.h"
#include "core/config/GlobalConfig.h"
#include "core/base/ProgramState.h"
#include "core/config/QosConfig.h"
#include "support/FakeSwitch.h"
#include "support/SectionRun.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

const MacAddress kMac = *MacAddress::fromText("02:00:00:00:10:01");
const QString kGlobal = QStringLiteral("Global Config");
const QString kQos = QStringLiteral("QoS Config");
constexpr int kAbsent = ConfigFileSection::AbsentValue;

// One fake switch, its register seam and a configuration file.
struct Fixture {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    FakeSwitch &sw = network.add(kMac);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kMac, 0x1234});
    IniFile file{dir.file(QStringLiteral("switch.kcf"))};

    QString key(const QString &section, const QString &name) const {
        return file.readString(section, name, QStringLiteral("<absent>"));
    }
};

// The texts the sections report, as the GUI would show them.
struct ReportRecorder {
    QStringList texts;
    SectionErrorReporter previous =
        setSectionErrorReporter([this](const RegisterError &error, const RegisterMessageTable &messages) {
            const RegisterMessage message = registerMessage(error, messages);
            texts << message.caption + ": " + message.text;
        });
    ~ReportRecorder() { setSectionErrorReporter(previous); }
};

PortSet portSet(std::initializer_list<int> userPorts) { return PortSet(userPorts); }

PortSet allPorts() { return PortSet::allPorts(26); }

// ---- Global configuration ---------------------------------------------------

TEST(GlobalConfig, RefreshShowsTheDisableBitsInverted) {
    struct Case {
        int value;
        GlobalSettings shown;
    };
    for (const Case &c : {Case{0x0012, {false, false}}, Case{0x00ED, {true, true}}, Case{0x0002, {false, true}},
                          Case{0xFFEF, {false, true}}}) {
        SCOPED_TRACE(c.value);
        Fixture f;
        f.sw.setReg(0x0607, c.value);
        const auto settings = readGlobalSettings(*f.registers);
        ASSERT_TRUE(settings);
        EXPECT_EQ(*settings, c.shown);
        EXPECT_EQ(f.network.log(), QStringList{QString::asprintf("read 0x0607 -> 0x%04X", c.value)});
    }
}

TEST(GlobalConfig, UpdateReplacesOnlyTheTwoBits) {
    struct Case {
        int before;
        GlobalSettings choices;
        int written;
    };
    for (const Case &c : {Case{0x8002, {true, false}, 0x8010}, Case{0xFFFF, {true, true}, 0xFFED},
                          Case{0x0000, {false, false}, 0x0012}, Case{0x00ED, {true, true}, 0x00ED}}) {
        SCOPED_TRACE(c.before);
        Fixture f;
        f.sw.setReg(0x0607, c.before);
        ASSERT_TRUE(updateGlobalSettings(*f.registers, c.choices));
        EXPECT_EQ(f.network.log(), (QStringList{QString::asprintf("read 0x0607 -> 0x%04X", c.before),
                                                QString::asprintf("write 0x0607 = 0x%04X", c.written)}));
    }
}

TEST(GlobalConfig, SaveWritesTheWholeRegisterInLowerCase) {
    Fixture f;
    f.sw.setReg(0x0607, 0xABCD);
    EXPECT_TRUE(saveGlobalConfig(*f.registers, f.file, programClock()));
    EXPECT_EQ(f.network.log(), QStringList{"read 0x0607 -> 0xABCD"});
    EXPECT_EQ(f.key(kGlobal, "value"), "0xabcd");
}

TEST(GlobalConfig, LoadTakesOnlyBitsOneAndFourFromTheFile) {
    struct Case {
        const char *stored; // nullptr: no key
        int before;
        QStringList log;
    };
    const Case cases[] = {
        {"0xFFFF", 0x0000, {"read 0x0607 -> 0x0000", "write 0x0607 = 0x0012"}},
        {"0x0", 0xFFFF, {"read 0x0607 -> 0xFFFF", "write 0x0607 = 0xFFED"}},
        {"0x10", 0x8002, {"read 0x0607 -> 0x8002", "write 0x0607 = 0x8010"}},
        {nullptr, 0x1234, {}},   // a file without the section leaves the switch untouched
        {"0xfffff", 0x1234, {}}, // the absent marker itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        Fixture f;
        ReportRecorder reports;
        f.sw.setReg(0x0607, c.before);
        if (c.stored)
            f.file.writeString(kGlobal, "value", c.stored);
        loadSection(globalConfigSection(), *f.registers, f.file, programClock());
        EXPECT_EQ(f.network.log(), c.log);
        EXPECT_TRUE(reports.texts.isEmpty());
    }
}

TEST(GlobalConfig, FailuresEndTheOperationWithTheirText) {
    struct Case {
        const char *operation;
        RegisterOp failingOp;
        QStringList log;
        QString report;
    };
    const Case cases[] = {
        {"update", RegisterOp::Read, {"read 0x0607 failed"}, "error: get register error"},
        {"update",
         RegisterOp::Write,
         {"read 0x0607 -> 0x8002", "write 0x0607 = 0x8010 failed"},
         "error: Set register error"},
        {"save", RegisterOp::Read, {"read 0x0607 failed"}, "error: get register error"},
        {"load", RegisterOp::Read, {"read 0x0607 failed"}, "error: get register error"},
        {"load",
         RegisterOp::Write,
         {"read 0x0607 -> 0x8002", "write 0x0607 = 0x8010 failed"},
         "error: Set register error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << (c.failingOp == RegisterOp::Read ? " read" : " write"));
        Fixture f;
        ReportRecorder reports;
        f.sw.setReg(0x0607, 0x8002);
        f.sw.failOn(c.failingOp, 0x0607);
        f.file.writeString(kGlobal, "value", "0x10");
        if (QLatin1String(c.operation) == "update") {
            const RegisterStatus status = updateGlobalSettings(*f.registers, {true, false});
            ASSERT_FALSE(status);
            reportSectionError(status.error(), standardRegisterMessages()); // as the page reports it
        } else if (QLatin1String(c.operation) == "save") {
            saveSection(globalConfigSection(), *f.registers, f.file, programClock());
        } else {
            loadSection(globalConfigSection(), *f.registers, f.file, programClock());
        }
        EXPECT_EQ(f.network.log(), c.log); // nothing after the failure
        EXPECT_EQ(reports.texts, QStringList{c.report});
        if (QLatin1String(c.operation) == "save") {
            EXPECT_EQ(f.key(kGlobal, "value"), "0x10"); // the file keeps what it had
        }
    }
}

// ---- QoS configuration ------------------------------------------------------

TEST(QosConfig, ControlRegisterFields) {
    EXPECT_EQ(QosControl::fromRegister(0x0013), (QosControl{true, true, false, 2}));
    EXPECT_EQ(qosRatioItems()[2], "16:1");
    EXPECT_EQ(QosControl::fromRegister(0xFF18), (QosControl{false, false, false, 3}));
    EXPECT_EQ(qosRatioItems(), (QStringList{"4:1", "8:1", "16:1", "1:0"}));
}

TEST(QosConfig, RefreshReadsControlThenBothPortRegistersThroughThePortMap) {
    struct Case {
        int variant;
        int low, high;
        PortSet shown;
    };
    const Case cases[] = {
        {0, 0x0001, 0x0300, portSet({0, 24, 25})},
        {1, 0x0002, 0x0000, portSet({0})},     // neighbours swapped: chip port 1 is port1
        {2, 0x0002, 0x0001, portSet({12, 8})}, // chip port 1 is port13, chip port 16 is port9
        {3, 0x0001, 0x0000, portSet({12})},    // odd chip ports first: chip port 0 is port13
        {0, 0xFFFF, 0x03FF, allPorts()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " low " << c.low);
        Fixture f;
        f.sw.with(0x0400, 0x0013).with(0x0401, c.low).with(0x0402, c.high);
        const RegisterReading<QosSettings> reading = readQosSettings(*f.registers, c.variant);
        EXPECT_FALSE(reading.error);
        EXPECT_EQ(reading.value.control, (QosControl{true, true, false, 2}));
        ASSERT_EQ(reading.value.forcedHighRead.count(), 26);
        EXPECT_EQ(reading.value.forcedHigh, c.shown);
        EXPECT_EQ(f.network.log(),
                  (QStringList{"read 0x0400 -> 0x0013", QString::asprintf("read 0x0401 -> 0x%04X", c.low),
                               QString::asprintf("read 0x0402 -> 0x%04X", c.high)}));
    }
}

TEST(QosConfig, UpdateRewritesControlFieldsAndWritesBothPortRegistersWhole) {
    struct Case {
        const char *what;
        int before;
        QosChange change;
        int variant;
        QStringList log;
    };
    const Case cases[] = {
        {"all disabled, 1:0, no port",
         0xFF07,
         {{false, false, false, 3}, {}},
         0,
         {"read 0x0400 -> 0xFF07", "write 0x0400 = 0xFF18", "write 0x0401 = 0x0000", "write 0x0402 = 0x0000"}},
        {"enabled, 8:1, other bits kept",
         0xF0F8,
         {{true, true, true, 1}, {}},
         0,
         {"read 0x0400 -> 0xF0F8", "write 0x0400 = 0xF0EF", "write 0x0401 = 0x0000", "write 0x0402 = 0x0000"}},
        {"port1 with neighbours swapped",
         0x0000,
         {{true, false, true, 0}, portSet({0})},
         1,
         {"read 0x0400 -> 0x0000", "write 0x0400 = 0x0005", "write 0x0401 = 0x0002", "write 0x0402 = 0x0000"}},
        {"port13 and port9, even chip ports first",
         0x0000,
         {{true, false, true, 0}, portSet({12, 8})},
         2,
         {"read 0x0400 -> 0x0000", "write 0x0400 = 0x0005", "write 0x0401 = 0x0002", "write 0x0402 = 0x0001"}},
        // "All" on a 24-port switch ticks G1 and G2 too: bits 8 and 9 of the high register.
        {"all ports",
         0x0000,
         {{true, true, true, 0}, allPorts()},
         0,
         {"read 0x0400 -> 0x0000", "write 0x0400 = 0x0007", "write 0x0401 = 0xFFFF", "write 0x0402 = 0x03FF"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.sw.with(0x0400, c.before).with(0x0401, 0x5555).with(0x0402, 0x0155); // overwritten, never read
        ASSERT_TRUE(updateQosSettings(*f.registers, c.change, c.variant));
        EXPECT_EQ(f.network.log(), c.log);
    }
}

TEST(QosConfig, SaveWritesEachRegisterInUpperCaseAfterItsRead) {
    Fixture f;
    f.sw.with(0x0400, 0xab1f).with(0x0401, 0x0000).with(0x0402, 0x0300);
    EXPECT_TRUE(saveQosConfig(*f.registers, f.file, programClock()));
    EXPECT_EQ(f.network.log(),
              (QStringList{"read 0x0400 -> 0xAB1F", "read 0x0401 -> 0x0000", "read 0x0402 -> 0x0300"}));
    EXPECT_EQ(f.key(kQos, "value"), "0xAB1F");
    EXPECT_EQ(f.key(kQos, "FSPport1"), "0x0");
    EXPECT_EQ(f.key(kQos, "FSPport2"), "0x300");
}

TEST(QosConfig, LoadWritesEachPresentKeyWhole) {
    struct Case {
        int value, port1, port2; // kAbsent: key missing
        QStringList log;
    };
    const Case cases[] = {
        {0xFF18, 0x0002, 0x0300, {"write 0x0400 = 0xFF18", "write 0x0401 = 0x0002", "write 0x0402 = 0x0300"}},
        {kAbsent, kAbsent, 0x0300, {"write 0x0402 = 0x0300"}},
        {0x0013, kAbsent, kAbsent, {"write 0x0400 = 0x0013"}},
        {kAbsent, kAbsent, kAbsent, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log.join(", ").toStdString());
        Fixture f;
        ReportRecorder reports;
        const std::pair<const char *, int> keys[] = {{"value", c.value}, {"FSPport1", c.port1}, {"FSPport2", c.port2}};
        for (const auto &[key, value] : keys)
            if (value != kAbsent)
                f.file.writeString(kQos, key, QString::asprintf("0x%X", unsigned(value)));
        loadSection(qosConfigSection(), *f.registers, f.file, programClock());
        EXPECT_EQ(f.network.log(), c.log);
        EXPECT_TRUE(reports.texts.isEmpty());
    }
}

TEST(QosConfig, FailuresEndTheOperationAndKeepWhatWasDone) {
    const QStringList fullUpdate{"read 0x0400 -> 0x0000", "write 0x0400 = 0x0007", "write 0x0401 = 0x0001",
                                 "write 0x0402 = 0x0000"};
    struct Case {
        const char *operation;
        RegisterOp op;
        int reg;
        int doneBefore; // log lines before the failing one
        QString report;
    };
    const Case cases[] = {
        {"update", RegisterOp::Read, 0x0400, 0, "error: get register error"},
        {"update", RegisterOp::Write, 0x0400, 1, "error: Set register error"},
        {"update", RegisterOp::Write, 0x0401, 2, "error: Set register error"},
        {"update", RegisterOp::Write, 0x0402, 3, "error: Set register error"},
        {"save", RegisterOp::Read, 0x0400, 0, "error: get register error"},
        {"save", RegisterOp::Read, 0x0401, 1, "error: get register error"},
        {"save", RegisterOp::Read, 0x0402, 2, "error: get register error"},
        {"load", RegisterOp::Write, 0x0400, 0, "error: Set register error"},
        {"load", RegisterOp::Write, 0x0401, 1, "error: Set register error"},
        {"load", RegisterOp::Write, 0x0402, 2, "error: Set register error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << " fails at 0x" << std::hex << c.reg);
        Fixture f;
        ReportRecorder reports;
        f.sw.failOn(c.op, c.reg);
        const QLatin1String operation(c.operation);
        if (operation == "update") {
            const RegisterStatus status = updateQosSettings(*f.registers, {{true, true, true, 0}, portSet({0})}, 0);
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().reg, c.reg);
            reportSectionError(status.error(), standardRegisterMessages()); // as the page reports it
            EXPECT_EQ(f.network.log().size(), c.doneBefore + 1);
            EXPECT_EQ(f.network.log().mid(0, c.doneBefore), fullUpdate.mid(0, c.doneBefore));
        } else if (operation == "save") {
            saveSection(qosConfigSection(), *f.registers, f.file, programClock());
            EXPECT_EQ(f.network.log().size(), c.doneBefore + 1);
            const QStringList keys{"value", "FSPport1", "FSPport2"};
            for (int k = 0; k < keys.size(); ++k) // keys before the failure stay, none after
                EXPECT_EQ(f.key(kQos, keys[k]) != "<absent>", k < c.doneBefore) << keys[k].toStdString();
        } else {
            f.file.writeString(kQos, "value", "0x7");
            f.file.writeString(kQos, "FSPport1", "0x1");
            f.file.writeString(kQos, "FSPport2", "0x2");
            loadSection(qosConfigSection(), *f.registers, f.file, programClock());
            EXPECT_EQ(f.network.log().size(), c.doneBefore + 1);
            EXPECT_TRUE(f.network.log().last().endsWith(" failed"));
        }
        EXPECT_EQ(reports.texts, QStringList{c.report});
    }
}

TEST(QosConfig, RefreshFailureKeepsWhatWasReadBeforeIt) {
    for (int failing : {0x0400, 0x0401, 0x0402}) {
        SCOPED_TRACE(failing);
        Fixture f;
        f.sw.with(0x0400, 0x0013).with(0x0401, 0x0001).with(0x0402, 0x0001);
        f.sw.failOn(RegisterOp::Read, failing);
        const RegisterReading<QosSettings> reading = readQosSettings(*f.registers, 0);
        ASSERT_TRUE(reading.error);
        EXPECT_EQ(*reading.error, (RegisterError{RegisterOp::Read, failing, 0, kMac}));
        EXPECT_EQ(reading.value.control.has_value(), failing != 0x0400);
        EXPECT_EQ(reading.value.forcedHighRead.count(), failing == 0x0402 ? 16 : 0); // only the low register's ports
        EXPECT_EQ(f.network.log().size(), failing - 0x0400 + 1);
    }
}

// ---- Both sections in the configuration file --------------------------------

TEST(GlobalQosSections, SaveAndLoadRunInSectionOrderAndRoundTrip) {
    Fixture f;
    // Only these two, added out of order: they still run Global, then QoS.
    configSections().clear();
    configSections().add(&qosConfigSection());
    configSections().add(&globalConfigSection());
    f.sw.with(0x0607, 0x8012).with(0x0400, 0x0013).with(0x0401, 0x0102).with(0x0402, 0x0300);
    configSections().saveAll(*f.registers, f.file, programClock());
    EXPECT_EQ(f.network.log(), (QStringList{"read 0x0607 -> 0x8012", "read 0x0400 -> 0x0013", "read 0x0401 -> 0x0102",
                                            "read 0x0402 -> 0x0300"}));

    f.network.clearLog();
    const MacAddress other = *MacAddress::fromText("02:00:00:00:10:02");
    FakeSwitch &target = f.network.add(other);
    target.setReg(0x0607, 0x4000);
    configSections().loadAll(*f.network.registers({other, 0x1234}), f.file, programClock());
    const QString at = " @" + other.text();
    EXPECT_EQ(f.network.log(),
              (QStringList{"read 0x0607 -> 0x4000" + at, "write 0x0607 = 0x4012" + at, "write 0x0400 = 0x0013" + at,
                           "write 0x0401 = 0x0102" + at, "write 0x0402 = 0x0300" + at}));
}

} // namespace
