// Whole runs of kelvctl on the fake library: what each command sends, what
// it prints and how it ends; bad input and a wrong adapter send nothing.
#include "Kelvctl.h"
#include "Output.h"

#include "core/switch/PortMap.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const MacAddress kCore = testMac("02:00:00:00:10:01");
const MacAddress kEdge = testMac("02:00:00:00:10:03");

struct RunResult {
    int code = -1;
    QString out;
    QString err;
};

// One fake network with its clock, a settings file, and runs in-process.
struct KelvctlRun {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    FakeClock clock{&network};

    KelvctlRun() {
        network.offerAdapters({"kn-b1"});
        writeFile("kelv.ini", "[SYSTEM]\n02:00:00:00:10:01=core\n");
    }

    void writeFile(const QString &name, const QByteArray &content) {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    RunResult run(const QString &line) {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        Output output(&out, &err, false, false);
        QStringList arguments{"kelvctl"};
        arguments += line.split(' ', Qt::SkipEmptyParts);
        arguments += {"--settings", dir.file("kelv.ini")};
        RunResult result;
        result.code = runKelvctl(arguments, output);
        result.out = QString::fromUtf8(out.data());
        result.err = QString::fromUtf8(err.data());
        return result;
    }

    // What went to the library beyond the start-up settings.
    QStringList sent() const {
        QStringList calls;
        for (const QString &call : network.libraryCalls())
            if (!call.startsWith("hello interval") && !call.startsWith("hello key"))
                calls.append(call);
        return calls + network.log();
    }
};

struct Kelvctl : ::testing::Test, KelvctlRun {};

TEST_F(Kelvctl, BadInputIsToldAndSendsNothing) {
    network.add(kCore);
    writeFile("empty.kcf", "");
    struct Case {
        const char *line;
        QString message;
    };
    const Case cases[] = {
        {"get nosuch 0x0206",
         "kelvctl: \"nosuch\" is no MAC address and no switch of " + dir.file("kelv.ini") + " has that name\n"},
        {"get core 0x10000", "kelvctl: REG \"0x10000\" is no register address (0..0xFFFF, decimal or 0x hex)\n"},
        {"set core 0x0607 0x100000000",
         "kelvctl: VALUE \"0x100000000\" is no 32-bit value (0..0xFFFFFFFF, decimal or 0x hex)\n"},
        {"set core 0x0607", "kelvctl: set needs SWITCH REG VALUE\n(see \"kelvctl set --help\")\n"},
        {"get core 6 -i eth0", "kelvctl: the library offers no adapter \"eth0\" (it offers: kn-b1)\n"},
        {"get core 6 --key-file nokey", "kelvctl: cannot read the key file nokey\n"},
        {"config load missing.kcf core",
         "kelvctl: cannot read the configuration file " + QDir::current().absoluteFilePath("missing.kcf") +
             ": does not exist\n"},
        {"config save core nodir/core.kcf",
         "kelvctl: the folder of " + QDir::current().absoluteFilePath("nodir/core.kcf") + " does not exist\n"},
    };
    for (const Case &c : cases) {
        const RunResult result = run(QString::fromLatin1(c.line));
        EXPECT_EQ(result.code, 2) << c.line;
        EXPECT_EQ(result.err, c.message) << c.line;
        EXPECT_EQ(result.out, QString()) << c.line;
    }
    EXPECT_EQ(sent(), QStringList());
}

TEST(KelvctlAdapter, TheAdapterIsNamedOrTheOnlyOneAndAFailedOpenSaysWhyAndHow) {
    struct Case {
        QStringList adapters;
        AdapterOpenError failure;
        const char *options;
        int code;
        QString message; // how standard error starts
        QStringList opens;
    };
    const Case cases[] = {
        {{"kn-b1"}, AdapterOpenError::None, "", 0, "", {"open adapter 0"}},
        {{"eth0", "kn-b1"}, AdapterOpenError::None, "-i kn-b1", 0, "", {"open adapter 1"}},
        {{"eth0", "kn-b1"}, AdapterOpenError::None, "", 2,
         "kelvctl: the library offers several adapters (eth0, kn-b1); choose one with -i NAME\n", {}},
        {{}, AdapterOpenError::None, "", 3, "kelvctl: the library offers no adapter; capturing needs root", {}},
        {{"kn-b1"}, AdapterOpenError::NoCaptureRight, "", 3,
         "kelvctl: cannot open adapter kn-b1: this process may not capture frames; capturing needs root or the "
         "capability CAP_NET_RAW: an installed kelvctl has it for the members of the group kelv: join it with "
         "\"sudo adduser $USER kelv\", then log out and in; a kelvctl of a build gets it once with: sudo setcap "
         "cap_net_raw+ep \"$(command -v kelvctl)\"\n",
         {"open adapter 0"}},
        {{"kn-b1"}, AdapterOpenError::CannotOpen, "", 3,
         "kelvctl: cannot open adapter kn-b1 for capture or read its address (the library's reason is above); "
         "capturing needs root",
         {"open adapter 0"}},
    };
    for (const Case &c : cases) {
        KelvctlRun f; // a network per run: an adapter opens once
        f.network.offerAdapters(c.adapters);
        f.network.failAdapterOpens(c.failure);
        f.network.add(kCore).with(0x0206, 0x28);
        const RunResult result = f.run(QStringLiteral("get core 0x0206 ") + QString::fromLatin1(c.options));
        SCOPED_TRACE(c.options);
        EXPECT_EQ(result.code, c.code);
        EXPECT_TRUE(c.message.isEmpty() ? result.err.isEmpty() : result.err.startsWith(c.message))
            << "got: " << result.err.toStdString();
        QStringList opens;
        for (const QString &call : f.sent())
            if (call.startsWith("open") || call.startsWith("read"))
                opens.append(call);
        EXPECT_EQ(opens, c.code == 0 ? c.opens + QStringList{"read 0x0206 -> 0x0028"} : c.opens);
    }
}

TEST_F(Kelvctl, GetAndSetWithAndWithoutItsReadBack) {
    network.add(kCore).with(0x0206, 0x28);
    RunResult get = run("get core 0x0206");
    EXPECT_EQ(get.code, 0);
    EXPECT_EQ(get.out, "0x28\n");
    get = run("get 02:00:00:00:10:01 518 --json");
    EXPECT_EQ(QJsonDocument::fromJson(get.out.toUtf8()).object(),
              (QJsonObject{{"switch", QJsonObject{{"mac", "02:00:00:00:10:01"}, {"name", "core"}}},
                           {"register", "0x0206"},
                           {"value", 40},
                           {"hex", "0x28"}}));

    network.clearLog();
    const RunResult set = run("set core 0x0607 18 --verify");
    EXPECT_EQ(set.code, 0);
    EXPECT_EQ(set.out, "02:00:00:00:10:01 (core): wrote 0x12 to register 0x0607, read back 0x12\n");
    EXPECT_EQ(network.log(), (QStringList{"write 0x0607 = 0x0012", "read 0x0607 -> 0x0012"}));

    // Bits the switch does not keep.
    network.at(kCore).afterWrite = [](FakeSwitch &self, int address, int value) { self.setReg(address, value & 0xF); };
    const RunResult masked = run("set core 0x0607 0x12 --verify --json");
    EXPECT_EQ(masked.code, 1);
    EXPECT_EQ(masked.err, "kelvctl: switch 02:00:00:00:10:01 (core): register 0x0607 reads 0x2 after writing 0x12\n");
    EXPECT_EQ(QJsonDocument::fromJson(masked.out.toUtf8()).object().value("readBack"), QJsonValue(2));
}

TEST_F(Kelvctl, ASilentSwitchEndsTheRunWithTheRegisterThatFailed) {
    network.add(kCore).setSilent(true);
    const RunResult ports = run("ports core --timeout-retries 1");
    EXPECT_EQ(ports.code, 1);
    EXPECT_EQ(ports.err, "kelvctl: switch 02:00:00:00:10:01 (core): reading register 0x0206 got no answer\n");
    EXPECT_EQ(ports.out, QString());
    EXPECT_EQ(network.log(), (QStringList{"read 0x0206 failed", "wait 200 ms", "read 0x0206 failed"}));
}

TEST_F(Kelvctl, TheKeyFilesKeyAddressesTheSwitchAndIsNeverShown) {
    network.add(kCore).with(0x0206, 0x28).requireKey(0x4321);
    writeFile("key", "0x4321\n");
    const RunResult withKey = run("get core 0x0206 --json --key-file " + dir.file("key"));
    EXPECT_EQ(withKey.code, 0);
    const RunResult withoutKey = run("get core 0x0206");
    EXPECT_EQ(withoutKey.code, 1);
    for (const RunResult &result : {withKey, withoutKey})
        for (const QString &text : {result.out, result.err})
            EXPECT_FALSE(text.contains("4321") || text.contains("17185")) << text.toStdString();
}

TEST_F(Kelvctl, DiscoverListsTheSwitchesAndLinksReportsAResetAndWritesNoSwitch) {
    writeFile("kelv.ini", "[SYSTEM]\nResetEvent=1\n02:00:00:00:10:01=core\n");
    network.add(kCore).with(0x0006, 0x2).with(0x0206, 0x00);
    network.add(kEdge).with(0x0006, 0x0).with(0x0206, 0x08); // reset; port map 2
    network.addLink(kEdge, 0, kCore, 5);
    const RunResult result = run("discover --json");
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    const QJsonObject core{{"mac", "02:00:00:00:10:01"}, {"name", "core"}};
    const QJsonObject edge{{"mac", "02:00:00:00:10:03"}, {"name", "SWITCH2"}};
    const auto device = [](QJsonObject sw, const char *system, bool reset) {
        sw.insert("chipId", "0x5324");
        sw.insert("vendorId", "0xC0");
        sw.insert("systemInfo", system);
        sw.insert("reset", reset);
        sw.insert("lastSeen", 0);
        return sw;
    };
    const auto end = [](QJsonObject sw, int port) {
        sw.insert("port", port);
        return sw;
    };
    EXPECT_EQ(QJsonDocument::fromJson(result.out.toUtf8()).object(),
              (QJsonObject{{"switches", QJsonArray{device(core, "0x2", false), device(edge, "0x0", true)}},
                           {"links", QJsonArray{QJsonObject{{"downlink", end(edge, PortMap::chipToUser(2, 0) + 1)},
                                                            {"uplink", end(core, 6)}}}}}));
    for (const RegisterAccess &access : network.accesses())
        EXPECT_EQ(access.op, RegisterOp::Read);
    EXPECT_TRUE(network.libraryCalls().contains("hello 0x1234"));
    EXPECT_EQ(clock.waits().constFirst().duration, Clock::Duration(2000)) << "--wait";
}

TEST_F(Kelvctl, DiscoverAsDotIsTheMapsGraphWithEachSwitchsOwnPortsAndNames) {
    network.add(kCore).with(0x0006, 0x2).with(0x0206, 0x00);
    network.add(kEdge).with(0x0006, 0x1).with(0x0206, 0x08); // port map 2
    network.addLink(kEdge, 0, kCore, 5);
    const RunResult result = run("discover --wait 0 --dot");
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    const QString edgePort = QString::number(PortMap::chipToUser(2, 0) + 1);
    EXPECT_EQ(result.out, "graph topology {\n"
                          "  \"02:00:00:00:10:01\" [shape=box, label=\"core\\n02:00:00:00:10:01\"];\n"
                          "  \"02:00:00:00:10:03\" [shape=box, label=\"SWITCH2\\n02:00:00:00:10:03\"];\n"
                          "  \"02:00:00:00:10:01\" -- \"02:00:00:00:10:03\" [taillabel=\"6\", headlabel=\"" +
                              edgePort + "\"];\n"
                          "}\n");
    EXPECT_EQ(run("discover --dot --json").code, 2);
}

TEST_F(Kelvctl, VlanListsTheTableAndEachPortsTaggingAndWritesNothingEvenToAnUntouchedTable) {
    network.add(kCore).with(0x0006, 0x0000).with(0x0206, 0x0000); // table never set up: left so
    network.at(kCore).with(0x031D + 3 * 2, 0x0003).with(0x031F + 3 * 2, 0x0000); // Vlan2: ports 1, 2
    network.at(kCore).with(0x031D + 3 * 5, 0x0000).with(0x031E + 3 * 5, 0x0300).with(0x031F + 3 * 5, 0x0064);
    const RunResult result = run("vlan core --json");
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(result.out.toUtf8()).object();
    EXPECT_EQ(document["vlans"].toArray(),
              (QJsonArray{QJsonObject{{"entry", "Vlan2"}, {"kind", "Port Base Vlan"}, {"vlanId", "NA"}, {"members", "1,2"}},
                          QJsonObject{{"entry", "Vlan5"}, {"kind", "Tag Base Vlan"}, {"vlanId", "100"},
                                      {"members", "G1,G2"}}}));
    EXPECT_EQ(document["ports"].toArray().size(), 26);
    EXPECT_EQ(document["ports"].toArray()[0].toObject()["port"], "1");
    for (const RegisterAccess &access : network.accesses())
        EXPECT_EQ(access.op, RegisterOp::Read);
    EXPECT_EQ(run("vlan").code, 2) << "SWITCH is required";
}

TEST_F(Kelvctl, DiscoverInTextEndsWithExitOneWhenASwitchDoesNotAnswerItsRegisters) {
    network.add(kCore).with(0x0006, 0x2);
    network.add(kEdge).setSilent(true);
    const RunResult result = run("discover --wait 0 --all");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "Name     MAC Address        Chip    Vendor  System Info\n"
                          "core     02:00:00:00:10:01  0x5324  0xC0    0x2\n"
                          "SWITCH2  02:00:00:00:10:03  0x5324  0xC0\n"
                          "\n"
                          "Down Link MAC  Down Link Port     Up Link Address  Up Link Port\n");
    EXPECT_EQ(result.err, "kelvctl: switch 02:00:00:00:10:03 (SWITCH2): reading register 0x0006 got no answer\n");
}

TEST_F(Kelvctl, CountersAsTheTextExpositionFormat) {
    FakeSwitch &sw = network.add(kCore).with(0x0206, 0x20); // 24 ports, port map 0
    for (int k = 0; k < 12; ++k)
        sw.setReg(0x0700 + k, k == 1 ? 0x0815 : 0x0410); // chip port 2 counts packets, port 3 CRC errors
    sw.with(0x070D, 1000).with(0x0727, 2000);
    sw.with(0x0741, 3).with(0x070F, 7).with(0x0744, int(0xFFFFFFFF));
    const RunResult result = run("counters core --format prometheus");
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    const auto family = [&](const QString &name) {
        QStringList samples;
        for (const QString &line : lines)
            if (line.startsWith(name + "{"))
                samples.append(line);
        return samples;
    };
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{"# HELP kelv_port_received_bytes_total Bytes the port received. Carried on across "
                           "the switch's 32-bit wraps.",
                           "# TYPE kelv_port_received_bytes_total counter",
                           "kelv_port_received_bytes_total{switch=\"02:00:00:00:10:01\",port=\"1\"} 1000"}));
    EXPECT_EQ(family("kelv_port_received_bytes_total").size(), 23);
    EXPECT_EQ(family("kelv_port_received_packets_total"),
              QStringList{"kelv_port_received_packets_total{switch=\"02:00:00:00:10:01\",port=\"3\"} 7"});
    EXPECT_EQ(family("kelv_port_transmitted_bytes_total").size(), 23);
    EXPECT_EQ(family("kelv_port_transmitted_packets_total").size(), 1);
    EXPECT_EQ(family("kelv_port_dropped_packets_total").size(), 23);
    EXPECT_EQ(family("kelv_port_crc_error_packets_total"),
              QStringList{"kelv_port_crc_error_packets_total{switch=\"02:00:00:00:10:01\",port=\"4\"} 4294967295"});
    EXPECT_EQ(family("kelv_port_collision_packets_total"), QStringList());
    EXPECT_EQ(lines.size(), 6 * 2 + 23 * 3 + 3); // HELP and TYPE of six families, the samples
}

TEST_F(Kelvctl, WatchedCountersAreSumsSinceTheFirstPassOneJsonDocumentPerPass) {
    FakeSwitch &sw = network.add(kCore).with(0x0206, 0x20);
    for (int k = 0; k < 12; ++k)
        sw.setReg(0x0700 + k, 0x0410);
    sw.setReg(0x070D, int(0xFFFFFF00)); // wraps during the watch
    clock.onWait = [&](Clock::Duration) { sw.setReg(0x070D, sw.reg(0x070D) + 0x200); };
    const RunResult result = run("counters core --watch 5 --count 3 --json");
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    const QStringList documents = result.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(documents.size(), 3);
    QList<double> sums, readings;
    for (const QString &document : documents) {
        const QJsonObject port1 = QJsonDocument::fromJson(document.toUtf8())
                                      .object()["switches"][0]["ports"][0]["rx"]
                                      .toObject();
        EXPECT_EQ(port1["kind"], "bytes");
        sums.append(port1["sum"].toDouble());
        readings.append(port1["reading"].toDouble());
    }
    EXPECT_EQ(sums, (QList<double>{0, 0x200, 0x400}));
    EXPECT_EQ(readings, (QList<double>{0xFFFFFF00u, 0x100, 0x300}));
    int waits = 0;
    for (const FakeClock::Wait &wait : clock.waits())
        waits += wait.duration == Clock::Duration(5000);
    EXPECT_EQ(waits, 2);
}

} // namespace
