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

// The settings written by KelvctlRun name this switch "core"; the other one has no entry, so its
// output shows a made-up name, SWITCH2.
const MacAddress kCore = testMac("02:00:00:00:10:01");
const MacAddress kEdge = testMac("02:00:00:00:10:03");

// The code starts at -1, which no test expects, so a run that sets none cannot pass for a success.
struct RunResult {
    int code = -1;
    QString out;
    QString err;
};

// One fake network with its clock, a settings file, and runs in-process.
struct KelvctlRun {
    // Members are built in this order and destroyed in reverse: the guard outlives everything
    // else, and the network must exist before the clock that is given its address.
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    FakeClock clock{&network};

    KelvctlRun() {
        // A single adapter lets the tests leave out -i.
        network.offerAdapters({"kn-b1"});
        writeFile("kelv.ini", "[SYSTEM]\n02:00:00:00:10:01=core\n");
    }

    // Replaces a file of the same name, so a test can swap the settings written by the
    // constructor. A failed open ends this helper, not the test that called it. The owner-only
    // permissions keep a key file from causing the warning about other readers.
    void writeFile(const QString &name, const QByteArray &content) {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Runs the whole program in-process against buffers in place of the two streams. The line is
    // split at spaces, so a path put into it must hold none. The settings option is added at the
    // end, which works because options may stand anywhere. The network keeps its state and log
    // from run to run; a test that compares the log of a later run clears it first.
    RunResult run(const QString &line) {
        QBuffer out, err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        Output output(&out, &err, false, false);
        QStringList arguments{"kelvctl"};
        arguments += line.split(' ', Qt::SkipEmptyParts);
        arguments += {"--settings", dir.file("kelv.ini")};
        RunResult result;
        result.code = runKelvctl(arguments, output, network);
        result.out = QString::fromUtf8(out.data());
        result.err = QString::fromUtf8(err.data());
        return result;
    }

    // What went to the library beyond the start-up settings.
    QStringList sent() const {
        // Joins two logs: the library calls first, then what the switches saw. The order between
        // an entry of one and an entry of the other is therefore not kept.
        QStringList calls;
        for (const QString &call : network.libraryCalls())
            if (!call.startsWith("hello interval") && !call.startsWith("hello key"))
                calls.append(call);
        return calls + network.log();
    }
};

// Deriving from KelvctlRun lets the tests use its members directly. The framework builds a new
// fixture per test, so the network, folder and settings are fresh each time.
struct Kelvctl : ::testing::Test, KelvctlRun {};

TEST_F(Kelvctl, BadInputIsToldAndSendsNothing) {
    // The switch is there and would answer, so an empty log at the end is owed to the refusal and
    // not to a missing switch.
    network.add(kCore);
    writeFile("empty.kcf", "");
    struct Case {
        const char *line;
        QString message;
    };
    // Messages are compared whole, with prefix and line end. Only the usage error adds a second
    // line pointing to the help. Configuration paths are shown as absolute, while the key file's
    // path is shown as typed.
    const Case cases[] = {
        {"get nosuch 0x0206",
         "kelvctl: \"nosuch\" is no MAC address and no switch of " + dir.file("kelv.ini") + " has that name\n"},
        {"get core 0x10000", "kelvctl: REG \"0x10000\" is no register address (0..0xFFFF, decimal or 0x hex)\n"},
        {"set core 0x0607 0x100000000",
         "kelvctl: VALUE \"0x100000000\" is no 32-bit value (0..0xFFFFFFFF, decimal or 0x hex)\n"},
        {"set core 0x0607", "kelvctl: set needs SWITCH REG VALUE\n(see \"kelvctl set --help\")\n"},
        {"get core 6 -i eth0", "kelvctl: the library offers no adapter \"eth0\" (it offers: kn-b1)\n"},
        {"get core 6 --key-file nokey", "kelvctl: cannot read the key file nokey\n"},
        {"config load missing.kcf core", "kelvctl: cannot read the configuration file " +
                                             QDir::current().absoluteFilePath("missing.kcf") + ": does not exist\n"},
        {"config save core nodir/core.kcf",
         "kelvctl: the folder of " + QDir::current().absoluteFilePath("nodir/core.kcf") + " does not exist\n"},
    };
    for (const Case &c : cases) {
        const RunResult result = run(QString::fromLatin1(c.line));
        EXPECT_EQ(result.code, 2) << c.line;
        EXPECT_EQ(result.err, c.message) << c.line;
        EXPECT_EQ(result.out, QString()) << c.line;
    }
    // Checked once for all the cases, which share one network. Opening an adapter would show up
    // here as well, so bad input is found before that.
    EXPECT_EQ(sent(), QStringList());
}

// Uses TEST with its own suite name, because a suite cannot mix TEST and TEST_F, and this one
// builds a KelvctlRun per case itself.
TEST(KelvctlAdapter, TheAdapterIsNamedOrTheOnlyOneAndAFailedOpenSaysWhyAndHow) {
    struct Case {
        QStringList adapters;
        AdapterOpenError failure;
        const char *options;
        int code;
        QString message; // how standard error starts
        QStringList opens;
    };
    // The number in "open adapter 1" is the place in the offered list, so kn-b1 is 0 when alone
    // and 1 behind eth0. An unclear choice is bad input and ends with 2; no adapter, or one that
    // does not open, ends with 3. A failed open is still logged as an attempt, whereas the first
    // two refusals open nothing.
    const Case cases[] = {
        {{"kn-b1"}, AdapterOpenError::None, "", 0, "", {"open adapter 0"}},
        {{"eth0", "kn-b1"}, AdapterOpenError::None, "-i kn-b1", 0, "", {"open adapter 1"}},
        {{"eth0", "kn-b1"},
         AdapterOpenError::None,
         "",
         2,
         "kelvctl: the library offers several adapters (eth0, kn-b1); choose one with -i NAME\n",
         {}},
        {{}, AdapterOpenError::None, "", 3, "kelvctl: the library offers no adapter; capturing needs root", {}},
        {{"kn-b1"},
         AdapterOpenError::NoCaptureRight,
         "",
         3,
         "kelvctl: cannot open adapter kn-b1: this process may not capture frames; capturing needs root or the "
         "capability CAP_NET_RAW: an installed kelvctl has it for the members of the group kelv: join it with "
         "\"sudo adduser $USER kelv\", then log out and in; a kelvctl of a build gets it once with: sudo setcap "
         "cap_net_raw+ep \"$(command -v kelvctl)\"\n",
         {"open adapter 0"}},
        {{"kn-b1"},
         AdapterOpenError::CannotOpen,
         "",
         3,
         "kelvctl: cannot open adapter kn-b1 for capture or read its address (--verbose shows the library's "
         "reason); capturing needs root",
         {"open adapter 0"}},
        {{"kn-b1"},
         AdapterOpenError::CannotOpen,
         "--verbose",
         3,
         "kelvctl: cannot open adapter kn-b1 for capture or read its address (the library's reason is above); "
         "capturing needs root",
         {"open adapter 0"}},
    };
    for (const Case &c : cases) {
        KelvctlRun f; // a network per run: an adapter opens once
        // Takes the place of the single adapter offered by the constructor.
        f.network.offerAdapters(c.adapters);
        f.network.failAdapterOpens(c.failure);
        f.network.add(kCore).with(0x0206, 0x28);
        // Empty options add nothing, since run() drops empty pieces when it splits the line.
        const RunResult result = f.run(QStringLiteral("get core 0x0206 ") + QString::fromLatin1(c.options));
        SCOPED_TRACE(c.options);
        EXPECT_EQ(result.code, c.code);
        // An empty expected message asks for a silent standard error; startsWith alone would
        // accept any text for it.
        EXPECT_TRUE(c.message.isEmpty() ? result.err.isEmpty() : result.err.startsWith(c.message))
            << "got: " << result.err.toStdString();
        QStringList opens;
        for (const QString &call : f.sent())
            if (call.startsWith("open") || call.startsWith("read"))
                opens.append(call);
        // A successful run must read the register once, after the open; a failed one must not read
        // at all.
        EXPECT_EQ(opens, c.code == 0 ? c.opens + QStringList{"read 0x0206 -> 0x0028"} : c.opens);
    }
}

TEST_F(Kelvctl, GetAndSetWithAndWithoutItsReadBack) {
    network.add(kCore).with(0x0206, 0x28);
    RunResult get = run("get core 0x0206");
    EXPECT_EQ(get.code, 0);
    EXPECT_EQ(get.out, "0x28\n");
    // The same register by MAC address and in decimal: 518 is 0x0206, and the value 0x28 is 40.
    // Comparing parsed objects leaves spacing and key order out of it.
    get = run("get 02:00:00:00:10:01 518 --json");
    EXPECT_EQ(QJsonDocument::fromJson(get.out.toUtf8()).object(),
              (QJsonObject{{"switch", QJsonObject{{"mac", "02:00:00:00:10:01"}, {"name", "core"}}},
                           {"register", "0x0206"},
                           {"value", 40},
                           {"hex", "0x28"}}));

    // Drops the reads of the two runs before, so that the log below holds this run alone.
    network.clearLog();
    // 18 is typed in decimal and shown as 0x12.
    const RunResult set = run("set core 0x0607 18 --verify");
    EXPECT_EQ(set.code, 0);
    EXPECT_EQ(set.out, "02:00:00:00:10:01 (core): wrote 0x12 to register 0x0607, read back 0x12\n");
    EXPECT_EQ(network.log(), (QStringList{"write 0x0607 = 0x0012", "read 0x0607 -> 0x0012"}));

    // Bits the switch does not keep.
    network.at(kCore).afterWrite = [](FakeSwitch &self, int address, int value) { self.setReg(address, value & 0xF); };
    // The switch keeps 0x12 & 0xF = 0x2, so the read-back differs after each write. After the
    // third one the run gives up with exit code 1.
    const RunResult masked = run("set core 0x0607 0x12 --verify --json");
    EXPECT_EQ(masked.code, 1);
    EXPECT_EQ(
        masked.err,
        "kelvctl: switch 02:00:00:00:10:01 (core): register 0x0607 reads 0x2 after writing 0x12 (sent 3 times)\n");
    // The document is written although the run failed, and it holds the value that was really
    // read.
    EXPECT_EQ(QJsonDocument::fromJson(masked.out.toUtf8()).object().value("readBack"), QJsonValue(2));
}

TEST_F(Kelvctl, SetSendsAgainWhileTheSwitchDoesNotShowTheValueAndNoVerifySendsItAlone) {
    network.add(kCore).with(0x0607, 0x80);
    // Loses just the first write: the read-back still shows the old 0x80, the value is sent again,
    // and the second read confirms it.
    network.at(kCore).loseWrites(0x0607, 1);
    const RunResult set = run("set core 0x0607 0x12");
    EXPECT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(network.log(), (QStringList{"write 0x0607 = 0x0012", "read 0x0607 -> 0x0080", "write 0x0607 = 0x0012",
                                          "read 0x0607 -> 0x0012"}));

    network.clearLog();
    // With -1 the writes keep getting lost. Without a read-back nobody notices, so the run below
    // ends with 0 after a single write.
    network.at(kCore).loseWrites(0x0607, -1);
    const RunResult alone = run("set core 0x0607 0x13 --no-verify --json");
    EXPECT_EQ(alone.code, 0);
    EXPECT_EQ(network.log(), QStringList{"write 0x0607 = 0x0013"});
    // Expects null, which is not the same as a missing key: value() gives Undefined for that, and
    // the comparison would fail.
    EXPECT_EQ(QJsonDocument::fromJson(alone.out.toUtf8()).object().value("readBack"), QJsonValue());

    network.clearLog();
    const RunResult restart = run("set core 0x0000 0x2");
    EXPECT_EQ(restart.code, 0) << "a register that acts on a write is not read back";
    EXPECT_EQ(network.log(), QStringList{"write 0x0000 = 0x0002"});
    // The two options contradict each other, which is bad usage.
    EXPECT_EQ(run("set core 1 2 --verify --no-verify").code, 2);
}

TEST_F(Kelvctl, ConfigLoadReportsEveryRegisterTheSwitchDoesNotShowAndLoadsTheRest) {
    network.add(kCore).with(0x0607, 0x0000).with(0x0400, 0x0000).with(0x0401, 0x0000).with(0x0402, 0x0000);
    // These two registers never take a value, so each stays unconfirmed however often it is sent;
    // the others in the file work.
    network.at(kCore).loseWrites(0x0607, -1);
    network.at(kCore).loseWrites(0x0401, -1);
    writeFile("core.kcf", "[Global Config]\nvalue=0x12\n[QoS Config]\nvalue=0x13\nFSPport1=0xFF\nFSPport2=0x3\n");
    const RunResult load = run("config load " + dir.file("core.kcf") + " core --json");
    EXPECT_EQ(load.code, 1) << load.err.toStdString();
    // Tells which registers were given up. 0x0607 comes before 0x0401, so the list is not sorted
    // by address.
    const QJsonArray unconfirmed = QJsonDocument::fromJson(load.out.toUtf8()).object().value("unconfirmed").toArray();
    ASSERT_EQ(unconfirmed.size(), 2) << network.log().join("\n").toStdString();
    EXPECT_EQ(unconfirmed[0].toObject().value("register"), QJsonValue("0x0607"));
    EXPECT_EQ(unconfirmed[1].toObject().value("register"), QJsonValue("0x0401"));
    EXPECT_TRUE(load.err.contains("register 0x0607 reads 0x0 after writing 0x12 (sent 3 times)"))
        << load.err.toStdString();
    // Proves that registers which could not be confirmed did not end the load early.
    EXPECT_NE(network.at(kCore).reg(0x0400), 0x0000) << "the rest of the file is loaded";
}

TEST_F(Kelvctl, ASilentSwitchEndsTheRunWithTheRegisterThatFailed) {
    network.add(kCore).setSilent(true);
    // One retry means two reads in all, with a pause of 200 ms between them. The pause passes on
    // the fake clock, which writes it into the network's log.
    const RunResult ports = run("ports core --timeout-retries 1");
    EXPECT_EQ(ports.code, 1);
    EXPECT_EQ(ports.err, "kelvctl: switch 02:00:00:00:10:01 (core): reading register 0x0206 got no answer\n");
    // No half-built table is printed when the first register already fails.
    EXPECT_EQ(ports.out, QString());
    EXPECT_EQ(network.log(), (QStringList{"read 0x0206 failed", "wait 200 ms", "read 0x0206 failed"}));
}

TEST_F(Kelvctl, AFailureAskedForAsJsonIsOneDocumentNamingSwitchOperationAndRegister) {
    network.add(kCore).with(0x0206, 0x28).failOn(RegisterOp::Write, 0x0607, 0);
    // Builds the expected document with all of its keys. What is not known is null rather than
    // left out, so a reader can rely on the keys being there.
    const auto error = [](const QJsonValue &command, int code, const QString &message, const QJsonValue &sw,
                          const QJsonValue &operation, const QJsonValue &reg, const QJsonValue &value) {
        return QJsonObject{{"error", QJsonObject{{"command", command},
                                                 {"exitCode", code},
                                                 {"message", message},
                                                 {"operation", operation},
                                                 {"register", reg},
                                                 {"switch", sw},
                                                 {"value", value}}}};
    };
    const QJsonObject core{{"mac", "02:00:00:00:10:01"}, {"name", "core"}};
    struct Case {
        const char *line;
        int code;
        QJsonObject document;
    };
    // The first case fails at the switch and can fill in everything; 0x12 appears as the number
    // 18. The second knows its command but has not reached a switch. The third is refused while
    // the line is parsed, so even the command is null, though the message names it.
    const Case cases[] = {
        {"set core 0x0607 0x12 --json", 1,
         error("set", 1, "switch 02:00:00:00:10:01 (core): writing 0x12 to register 0x0607 failed", core, "write",
               "0x0607", 18)},
        {"get core 0x10000 --format json", 2,
         error("get", 2, "REG \"0x10000\" is no register address (0..0xFFFF, decimal or 0x hex)", QJsonValue(),
               QJsonValue(), QJsonValue(), QJsonValue())},
        {"get core --json", 2,
         error(QJsonValue(), 2, "get needs SWITCH REG\n(see \"kelvctl get --help\")", QJsonValue(), QJsonValue(),
               QJsonValue(), QJsonValue())},
    };
    for (const Case &c : cases) {
        const RunResult result = run(QString::fromLatin1(c.line));
        EXPECT_EQ(result.code, c.code) << c.line;
        // The format is honoured even when the command line itself is refused.
        EXPECT_EQ(QJsonDocument::fromJson(result.out.toUtf8()).object(), c.document) << c.line;
        EXPECT_TRUE(result.err.startsWith("kelvctl: ")) << c.line << ": the message goes to standard error too";
    }
    // The same failure without JSON: the message alone, on standard error.
    const RunResult text = run("set core 0x0607 0x12");
    EXPECT_EQ(text.out, QString()) << "no document without JSON";
    EXPECT_EQ(text.err, "kelvctl: switch 02:00:00:00:10:01 (core): writing 0x12 to register 0x0607 failed\n");
}

TEST_F(Kelvctl, TheKeyFilesKeyAddressesTheSwitchAndIsNeverShown) {
    // The switch answers only to this key, so the success of the first run shows that the key from
    // the file was used, and the failure of the second that it was needed.
    network.add(kCore).with(0x0206, 0x28).requireKey(0x4321);
    writeFile("key", "0x4321\n");
    const RunResult withKey = run("get core 0x0206 --json --key-file " + dir.file("key"));
    EXPECT_EQ(withKey.code, 0);
    const RunResult withoutKey = run("get core 0x0206");
    EXPECT_EQ(withoutKey.code, 1);
    // Looks for the key in both spellings, since 0x4321 is 17185 in decimal, and in the output of
    // the failed run too.
    for (const RunResult &result : {withKey, withoutKey})
        for (const QString &text : {result.out, result.err})
            EXPECT_FALSE(text.contains("4321") || text.contains("17185")) << text.toStdString();
}

TEST_F(Kelvctl, DiscoverListsTheSwitchesAndLinksReportsAResetAndWritesNoSwitch) {
    // Replaces the default settings with ones that also hold ResetEvent.
    writeFile("kelv.ini", "[SYSTEM]\nResetEvent=1\n02:00:00:00:10:01=core\n");
    network.add(kCore).with(0x0006, 0x2).with(0x0206, 0x00);
    network.add(kEdge).with(0x0006, 0x0).with(0x0206, 0x08); // reset; port map 2
    // Ports are given as the chip counts them, from 0: chip port 5 of core is shown as port 6
    // under port map 0.
    network.addLink(kEdge, 0, kCore, 5);
    const RunResult result = run("discover --json");
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    const QJsonObject core{{"mac", "02:00:00:00:10:01"}, {"name", "core"}};
    const QJsonObject edge{{"mac", "02:00:00:00:10:03"}, {"name", "SWITCH2"}};
    // Takes the switch by value and adds to the copy, so core and edge can be used again unchanged
    // for the links.
    const auto device = [](QJsonObject sw, const char *system, bool reset) {
        sw.insert("chipId", "0x5324");
        sw.insert("vendorId", "0xC0");
        sw.insert("systemInfo", system);
        sw.insert("reset", reset);
        sw.insert("lastSeen", 0);
        return sw;
    };
    // An end of a link is the switch with its port, the same pair of MAC and name as elsewhere.
    const auto end = [](QJsonObject sw, int port) {
        sw.insert("port", port);
        return sw;
    };
    // The order inside the arrays counts, unlike that of the keys. The edge port goes through port
    // map 2, because the number shown must be the one of that switch and not the chip's.
    EXPECT_EQ(QJsonDocument::fromJson(result.out.toUtf8()).object(),
              (QJsonObject{{"switches", QJsonArray{device(core, "0x2", false), device(edge, "0x0", true)}},
                           {"links", QJsonArray{QJsonObject{{"downlink", end(edge, PortMap::chipToUser(2, 0) + 1)},
                                                            {"uplink", end(core, 6)}}}}}));
    // Even the switch reported as reset is only read from.
    for (const RegisterAccess &access : network.accesses())
        EXPECT_EQ(access.op, RegisterOp::Read);
    EXPECT_TRUE(network.libraryCalls().contains("hello 0x1234"));
    // The first wait is the default listening time of 2 seconds, passed on the fake clock.
    EXPECT_EQ(clock.waits().constFirst().duration, Clock::Duration(2000)) << "--wait";
}

TEST_F(Kelvctl, DiscoverAsDotIsTheMapsGraphWithEachSwitchsOwnPortsAndNames) {
    network.add(kCore).with(0x0006, 0x2).with(0x0206, 0x00);
    network.add(kEdge).with(0x0006, 0x1).with(0x0206, 0x08); // port map 2
    network.addLink(kEdge, 0, kCore, 5);
    const RunResult result = run("discover --wait 0 --dot");
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    // The expected port is worked out with the map of edge, not of core; each end of a link uses
    // its own switch's map.
    const QString edgePort = QString::number(PortMap::chipToUser(2, 0) + 1);
    // The line between the nodes runs from the uplink switch to the downlink one, so the tail
    // carries port 6 of core and the head the port of edge.
    EXPECT_EQ(result.out, "graph topology {\n"
                          "  \"02:00:00:00:10:01\" [shape=box, label=\"core\\n02:00:00:00:10:01\"];\n"
                          "  \"02:00:00:00:10:03\" [shape=box, label=\"SWITCH2\\n02:00:00:00:10:03\"];\n"
                          "  \"02:00:00:00:10:01\" -- \"02:00:00:00:10:03\" [taillabel=\"6\", headlabel=\"" +
                              edgePort +
                              "\"];\n"
                              "}\n");
    // Two output forms at once are refused as bad usage.
    EXPECT_EQ(run("discover --dot --json").code, 2);
}

TEST_F(Kelvctl, VlanListsTheTableAndEachPortsTaggingAndWritesNothingEvenToAnUntouchedTable) {
    network.add(kCore).with(0x0006, 0x0000).with(0x0206, 0x0000);                // table never set up: left so
    // A table entry takes three registers, so entry 2 starts at 0x031D + 6 = 0x0323. The value 0x3
    // sets bits 0 and 1, which are ports 1 and 2. With 0 in the third register there is no VLAN
    // ID, shown as "NA".
    network.at(kCore).with(0x031D + 3 * 2, 0x0003).with(0x031F + 3 * 2, 0x0000); // Vlan2: ports 1, 2
    // Entry 5 starts at 0x031D + 15 = 0x032C. Its second register continues the members from chip
    // port 16, so bits 8 and 9 of 0x0300 are chip ports 24 and 25, shown as G1 and G2. The third
    // register holds 0x64, VLAN ID 100.
    network.at(kCore).with(0x031D + 3 * 5, 0x0000).with(0x031E + 3 * 5, 0x0300).with(0x031F + 3 * 5, 0x0064);
    const RunResult result = run("vlan core --json");
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(result.out.toUtf8()).object();
    EXPECT_EQ(
        document["vlans"].toArray(),
        (QJsonArray{
            QJsonObject{{"entry", "Vlan2"}, {"kind", "Port Base Vlan"}, {"vlanId", "NA"}, {"members", "1,2"}},
            QJsonObject{{"entry", "Vlan5"}, {"kind", "Tag Base Vlan"}, {"vlanId", "100"}, {"members", "G1,G2"}}}));
    // One row per port, whether or not a VLAN uses it.
    EXPECT_EQ(document["ports"].toArray().size(), 26);
    EXPECT_EQ(document["ports"].toArray()[0].toObject()["port"], "1");
    // The table was never set up, and listing it must not do so.
    for (const RegisterAccess &access : network.accesses())
        EXPECT_EQ(access.op, RegisterOp::Read);
    EXPECT_EQ(run("vlan").code, 2) << "SWITCH is required";
}

TEST_F(Kelvctl, DiscoverInTextEndsWithExitOneWhenASwitchDoesNotAnswerItsRegisters) {
    network.add(kCore).with(0x0006, 0x2);
    // This switch is still found by discovery; it just does not answer register reads.
    network.add(kEdge).setSilent(true);
    const RunResult result = run("discover --wait 0 --all");
    EXPECT_EQ(result.code, 1);
    // The silent switch keeps its row, with System Info and Reset left blank as they could not be
    // read. The heading of the links is printed even when there are none.
    EXPECT_EQ(result.out, "Name     MAC Address        Chip    Vendor  System Info  Reset  Last seen\n"
                          "core     02:00:00:00:10:01  0x5324  0xC0    0x2                 0 s ago\n"
                          "SWITCH2  02:00:00:00:10:03  0x5324  0xC0                        0 s ago\n"
                          "\n"
                          "Down Link MAC  Down Link Port     Up Link Address  Up Link Port\n");
    EXPECT_EQ(result.err, "kelvctl: switch 02:00:00:00:10:03 (SWITCH2): reading register 0x0006 got no answer\n");
}

TEST_F(Kelvctl, DiscoverInTextShowsEachResetAndLastSeenAndGigabitPortsByTheirNames) {
    // The ages are seconds: 75 is shown as "1 min ago", cut down to whole minutes, while the 4
    // below stays in seconds.
    network.add(kCore).with(0x0006, 0x2).with(0x0206, 0x00).age = 75;
    network.add(kEdge).with(0x0006, 0x0).with(0x0206, 0x08).age = 4; // reset; port map 2
    // Chip ports 24 and 25 are the gigabit ports, shown as G1 and G2 in text.
    network.addLink(kEdge, 24, kCore, 25);
    // This address is not among the switches found, so its port is shown as 25 + 1 = 26 and not as
    // G2, and no name stands beside it.
    network.addLink(kCore, 0, testMac("02:00:5E:00:00:FE"), 25); // a neighbour's own port number
    const RunResult result = run("discover --wait 0");
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    // The reset appears twice: as "yes" in the table and as a line of its own below it.
    EXPECT_EQ(result.out,
              "Name     MAC Address        Chip    Vendor  System Info  Reset  Last seen\n"
              "core     02:00:00:00:10:01  0x5324  0xC0    0x2                 1 min ago\n"
              "SWITCH2  02:00:00:00:10:03  0x5324  0xC0    0x0          yes    4 s ago\n"
              "02:00:00:00:10:03 resetting flag is on\n"
              "\n"
              "Down Link MAC                  Down Link Port       Up Link Address             Up Link Port\n"
              "02:00:00:00:10:03 ( SWITCH2 )  G1              -->  02:00:00:00:10:01 ( core )  G2\n"
              "02:00:00:00:10:01 ( core )     1               -->  02:00:5E:00:00:FE           26\n");
    // Runs again on the same network, to show that the port names belong to the text output.
    const QJsonArray links = QJsonDocument::fromJson(run("discover --wait 0 --json").out.toUtf8())["links"].toArray();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0]["downlink"]["port"], 25) << "JSON keeps the numbers";
    EXPECT_EQ(links[0]["uplink"]["port"], 26);
}

TEST_F(Kelvctl, CountersAsTheTextExpositionFormat) {
    // The value 0x20 makes this a switch of 24 ports, while 0x00 and 0x08 in other tests make one
    // of 26.
    FakeSwitch &sw = network.add(kCore).with(0x0206, 0x20); // 24 ports, port map 0
    for (int k = 0; k < 12; ++k)
        sw.setReg(0x0700 + k, k == 1 ? 0x0815 : 0x0410); // chip port 2 counts packets, port 3 CRC errors
    // The counters lie in three blocks 26 registers apart, from 0x070D, 0x0727 and 0x0741, and
    // within a block the offset is the chip port. These two are the received and transmitted bytes
    // of chip port 0, which is port 1.
    sw.with(0x070D, 1000).with(0x0727, 2000);
    // 0x070F is chip port 2, so the 7 packets belong to port 3; 0x0744 is chip port 3, so the CRC
    // errors belong to port 4. The cast is needed because registers are passed as int; the output
    // must still show 4294967295 and not a negative number.
    sw.with(0x0741, 3).with(0x070F, 7).with(0x0744, int(0xFFFFFFFF));
    const RunResult result = run("counters core --format prometheus");
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    // The brace after the name selects samples only: HELP and TYPE lines start with "#", and a
    // longer name with the same beginning does not match.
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
    // 23 of the 24 ports, because port 3 counts packets and goes to the packet family instead.
    EXPECT_EQ(family("kelv_port_received_bytes_total").size(), 23);
    EXPECT_EQ(family("kelv_port_received_packets_total"),
              QStringList{"kelv_port_received_packets_total{switch=\"02:00:00:00:10:01\",port=\"3\"} 7"});
    EXPECT_EQ(family("kelv_port_transmitted_bytes_total").size(), 23);
    EXPECT_EQ(family("kelv_port_transmitted_packets_total").size(), 1);
    // Port 4 counts CRC errors in place of dropped packets, so it is missing here.
    EXPECT_EQ(family("kelv_port_dropped_packets_total").size(), 23);
    EXPECT_EQ(family("kelv_port_crc_error_packets_total"),
              QStringList{"kelv_port_crc_error_packets_total{switch=\"02:00:00:00:10:01\",port=\"4\"} 4294967295"});
    // No port counts collisions, so the family is left out together with its HELP and TYPE lines.
    EXPECT_EQ(family("kelv_port_collision_packets_total"), QStringList());
    // That makes 12 + 69 + 3 = 84 lines: three families with 23 samples and three with one.
    EXPECT_EQ(lines.size(), 6 * 2 + 23 * 3 + 3); // HELP and TYPE of six families, the samples
}

TEST_F(Kelvctl, WatchedCountersAreSumsSinceTheFirstPassOneJsonDocumentPerPass) {
    FakeSwitch &sw = network.add(kCore).with(0x0206, 0x20);
    for (int k = 0; k < 12; ++k)
        sw.setReg(0x0700 + k, 0x0410);
    sw.setReg(0x070D, int(0xFFFFFF00)); // wraps during the watch
    // Each wait adds 0x200, so the register goes from 0xFFFFFF00 past the 32-bit limit to 0x100
    // and then to 0x300.
    clock.onWait = [&](Clock::Duration) { sw.setReg(0x070D, sw.reg(0x070D) + 0x200); };
    const RunResult result = run("counters core --watch 5 --count 3 --json");
    EXPECT_EQ(result.code, 0) << result.err.toStdString();
    // Each document takes one line, so a reader can follow the stream line by line.
    const QStringList documents = result.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(documents.size(), 3);
    QList<double> sums, readings;
    for (const QString &document : documents) {
        const QJsonObject port1 =
            QJsonDocument::fromJson(document.toUtf8()).object()["switches"][0]["ports"][0]["rx"].toObject();
        EXPECT_EQ(port1["kind"], "bytes");
        sums.append(port1["sum"].toDouble());
        readings.append(port1["reading"].toDouble());
    }
    // The first pass is the starting point and sums to 0. The second must give 0x200 although the
    // reading fell from 0xFFFFFF00 to 0x100, which is the wrap being carried on.
    EXPECT_EQ(sums, (QList<double>{0, 0x200, 0x400}));
    // The raw readings are passed on as well, wrap included.
    EXPECT_EQ(readings, (QList<double>{0xFFFFFF00u, 0x100, 0x300}));
    // Counts only the pauses of the watch itself. Three passes have two pauses between them, and
    // none follows the last.
    int waits = 0;
    for (const FakeClock::Wait &wait : clock.waits())
        waits += wait.duration == Clock::Duration(5000);
    EXPECT_EQ(waits, 2);
}

// A file of a 26-port switch with the identity port map: VLAN 1 holds
// ports 1, 2, 3 and G1 (chip ports 0, 1, 2, 24).
const QByteArray kVlanFile = "[Port Layout]\nPortCount=0x1A\nPortMap=0x0\n"
                             "[Vlan Config]\nPostList1_2=0x7\nPostList2_2=0x100\n";

TEST_F(Kelvctl, TheDiffOfAFileFromAnotherLayoutShowsWhereItsPortsWouldLandAndSaysSo) {
    // The file was saved under port map 0, so the same chip ports have other numbers on this
    // switch.
    network.add(kCore).with(0x0206, 0x08); // 26 ports, port map 2: even chip ports first
    writeFile("access.kcf", kVlanFile);
    const RunResult json = run("config diff " + dir.file("access.kcf") + " core --json");
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    // All expected settings share the section, the subject and a port of null, since a VLAN entry
    // belongs to no single port.
    const auto setting = [](const char *setting, const char *oldText, const char *newText) {
        return QJsonObject{{"section", "Vlan Config"}, {"subject", "Vlan1"}, {"port", QJsonValue()},
                           {"setting", setting},       {"old", oldText},     {"new", newText}};
    };
    const auto change = [](const char *reg, int oldValue, int newValue) {
        return QJsonObject{{"register", reg}, {"old", oldValue}, {"new", newValue}};
    };
    // Members are named as this switch numbers them: chip ports 0, 1, 2 and 24 become 1, 13, 2 and
    // G1, listed in order as "1,2,13,G1". Under the file's own map they would be 1, 2, 3 and G1. A
    // different layout is reported but does not make the diff fail.
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object(),
              (QJsonObject{{"switch", QJsonObject{{"mac", "02:00:00:00:10:01"}, {"name", "core"}}},
                           {"file", dir.file("access.kcf")},
                           {"layout", QJsonObject{{"file", QJsonObject{{"portCount", 26}, {"portMap", 0}}},
                                                  {"switch", QJsonObject{{"portCount", 26}, {"portMap", 2}}},
                                                  {"differs", true}}},
                           {"settings", QJsonArray{setting("Port/Tag Base Vlan", "not in use", "Port Base Vlan"),
                                                   setting("Port## (Vlan Member)", "none", "1,2,13,G1")}},
                           // The port settings' apply write to the reset control register is no change.
                           // The port settings' apply write to the reset control register is no change;
                           // the loaded table is marked as set up by this program.
                           {"changes", QJsonArray{change("0x0320", 0, 7), change("0x0321", 0, 0x100),
                                                  change("0x0006", 0, 0x40)}}}));
    for (const RegisterAccess &access : network.accesses())
        EXPECT_EQ(access.op, RegisterOp::Read) << "a diff writes nothing";

    // In text, the note on the layout comes first and on standard output, ahead of the two tables.
    const RunResult text = run("config diff " + dir.file("access.kcf") + " core");
    EXPECT_EQ(text.out,
              "note: the file was saved from a switch with 26 ports, port map 0; 02:00:00:00:10:01 (core) has 26 "
              "ports, port map 2: its port settings, VLAN members and trunk groups would land on other ports.\n"
              "\n"
              "Section      Subject  Setting               Old         New\n"
              "Vlan Config  Vlan1    Port/Tag Base Vlan    not in use  Port Base Vlan\n"
              "Vlan Config  Vlan1    Port## (Vlan Member)  none        1,2,13,G1\n"
              "\n"
              "Register  Old  New\n"
              "0x0320    0x0  0x7\n"
              "0x0321    0x0  0x100\n"
              "0x0006    0x0  0x40\n");
}

TEST_F(Kelvctl, ADiffInUserTermsNamesPortsTrunkGroupsAndOptions) {
    // In this register a set bit turns an option off, so going from 0x12 to the file's 0x0 enables
    // both.
    network.add(kCore).with(0x0206, 0x20).with(0x0607, 0x12); // 24 ports, port map 0; both global options off
    // Enable_1 works the same way round: bit 2 of 0x4 disables port 3. Trunk=0x1 turns on the
    // first group, ports 1 and 2. There is no [Port Layout] section here.
    writeFile("core.kcf", "[Port Config]\nEnable_1=0x4\nTrunk=0x1\n[Global Config]\nvalue=0x0\n"
                          "[Device Config]\nIGMP=0x1\n");
    const RunResult result = run("config diff " + dir.file("core.kcf") + " core --json");
    ASSERT_EQ(result.code, 0) << result.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(result.out.toUtf8()).object();
    // With no layout in the file there is nothing to compare, so "file" is null and "differs" is
    // false.
    EXPECT_EQ(document["layout"].toObject(), (QJsonObject{{"file", QJsonValue()},
                                                          {"switch", QJsonObject{{"portCount", 24}, {"portMap", 0}}},
                                                          {"differs", false}}))
        << "a file of an earlier save names no layout";
    // Flattens each change into one string, so that a mismatch is easy to read. A port of null
    // becomes "-", and an empty subject leaves two bars side by side.
    QStringList settings;
    for (const QJsonValue &change : document["settings"].toArray())
        settings << QStringLiteral("%1|%2|%3|%4|%5 -> %6")
                        .arg(change["section"].toString(), change["subject"].toString(),
                             change["port"].isNull() ? "-" : QString::number(change["port"].toInt()),
                             change["setting"].toString(), change["old"].toString(), change["new"].toString());
    EXPECT_EQ(settings, (QStringList{"Port Config|port 3|3|Enabled|enable -> disable",
                                     "Port Config|Trunk1 (port 1,2)|-|Trunk|off -> on",
                                     "Global Config||-|Half Duplex Back Pressure Flow Control|Disable -> Enable",
                                     "Global Config||-|Broadcast Storm Filtering Control|Disable -> Enable",
                                     "Device Config||-|IGMP Snooping|Disable -> Enable"}));
}

TEST_F(Kelvctl, ALoadFromAnotherLayoutIsRefusedUnlessAskedForAndWritesNothing) {
    network.add(kCore).with(0x0206, 0x08);
    writeFile("access.kcf", kVlanFile);
    const RunResult refused = run("config load " + dir.file("access.kcf") + " core --json");
    // Refused as bad input, not as a failure of the switch.
    EXPECT_EQ(refused.code, 2);
    const QString message = dir.file("access.kcf") +
                            ": the file was saved from a switch with 26 ports, port map 0; 02:00:00:00:10:01 (core) "
                            "has 26 ports, port map 2: its port settings, VLAN members and trunk groups would land "
                            "on other ports. Nothing was written; --any-layout loads it as it is.";
    EXPECT_EQ(refused.err, "kelvctl: " + message + "\n");
    const QJsonObject error = QJsonDocument::fromJson(refused.out.toUtf8())["error"].toObject();
    EXPECT_EQ(error["message"], message);
    EXPECT_EQ(error["switch"], (QJsonObject{{"mac", "02:00:00:00:10:01"}, {"name", "core"}}));
    // Reading the one register that tells the port count and map is enough to refuse.
    EXPECT_EQ(network.log(), QStringList{"read 0x0206 -> 0x0008"});

    const RunResult loaded = run("config load " + dir.file("access.kcf") + " core --any-layout");
    EXPECT_EQ(loaded.code, 0) << loaded.err.toStdString();
    // The registers get the file's values as they stand, 0x7 and 0x100; the members are not
    // translated to this switch's port map.
    EXPECT_EQ(network.at(kCore).reg(0x0320), 0x7);
    EXPECT_EQ(network.at(kCore).reg(0x0321), 0x100);
}

TEST_F(Kelvctl, ALoadOfOnlyTheDifferingRegistersWritesThoseAndASecondOneNothing) {
    // The layout matches the file's, so nothing is refused. 0x0607 and 0x0400 already hold what
    // the file says; 0x0401 holds 0x3 where the file has 0x9 and is the one difference.
    network.add(kCore).with(0x0206, 0x00).with(0x0607, 0x12).with(0x0400, 0x7).with(0x0401, 0x3);
    writeFile("core.kcf", "[Port Layout]\nPortCount=0x1A\nPortMap=0x0\n[Port Config]\nEnable_1=0x0\n"
                          "[Global Config]\nvalue=0x12\n[QoS Config]\nvalue=0x7\nFSPport1=0x9\n");
    const RunResult first = run("config load " + dir.file("core.kcf") + " core --only-differing --json");
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(first.out.toUtf8()).object(),
              (QJsonObject{{"switch", QJsonObject{{"mac", "02:00:00:00:10:01"}, {"name", "core"}}},
                           {"file", dir.file("core.kcf")},
                           {"onlyDiffering", true},
                           {"written", QJsonArray{QJsonObject{{"register", "0x0401"}, {"old", 3}, {"new", 9}}}},
                           {"unconfirmed", QJsonArray()}}));
    // Collected from what the switch saw, not from the report, so a needless write of an equal
    // value would be caught.
    QStringList writes;
    for (const RegisterAccess &access : network.accesses())
        if (access.op == RegisterOp::Write)
            writes << QString::asprintf("0x%04X=0x%X", access.reg, unsigned(access.value));
    EXPECT_EQ(writes, QStringList{"0x0401=0x9"}) << "no apply write without a port setting written";
    EXPECT_TRUE(clock.waits().isEmpty()) << "nothing to wait for";

    // Clears the recorded accesses too; otherwise the write of the first run would fail the check
    // below.
    network.clearLog();
    const RunResult second = run("config load " + dir.file("core.kcf") + " core --only-differing");
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, "loaded " + dir.file("core.kcf") +
                              " into 02:00:00:00:10:01 (core): 0 of its registers differed and were written\n");
    for (const RegisterAccess &access : network.accesses())
        EXPECT_EQ(access.op, RegisterOp::Read) << "the same file again writes nothing";

    // A port setting that differs is written, then applied and waited for, as a load does.
    network.at(kCore).setReg(0x0608, 0x1);
    network.clearLog();
    EXPECT_EQ(run("config load " + dir.file("core.kcf") + " core --only-differing").code, 0);
    writes.clear();
    for (const RegisterAccess &access : network.accesses())
        if (access.op == RegisterOp::Write)
            writes << QString::asprintf("0x%04X=0x%X", access.reg, unsigned(access.value));
    // The port setting goes first, and the write to 0x0000 that applies it comes after.
    EXPECT_EQ(writes, (QStringList{"0x0608=0x0", "0x0000=0x1"}));
    // The last wait of the load is 3 seconds, and it occurs only when there was a port setting to
    // apply.
    EXPECT_EQ(clock.waits().constLast().duration, Clock::Duration(3000));

    // Without the option every register of the file is written, its old value unread.
    const RunResult plain = run("config load " + dir.file("core.kcf") + " core --json");
    const QJsonArray written = QJsonDocument::fromJson(plain.out.toUtf8())["written"].toArray();
    // The file's four values. The write that applies the port settings is not counted among them.
    ASSERT_EQ(written.size(), 4);
    // The old value is null because it was not read, which differs from a register that was read
    // as 0.
    EXPECT_EQ(written[0].toObject(), (QJsonObject{{"register", "0x0608"}, {"old", QJsonValue()}, {"new", 0}}));
}

} // namespace
