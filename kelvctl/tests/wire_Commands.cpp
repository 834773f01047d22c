// kelvctl itself against the simulated demo network: three switches (core
// 26 ports with a controller, access 24 ports port map 1, edge port map 2)
// behind an unmanaged device. Each test runs the program as a user would,
// and checks its output, its exit code and what reached the switches.
#include "core/base/Clock.h"
#include "core/files/IniFile.h"
#include "core/program/ConfigFiles.h"
#include "core/switch/PortMap.h"
#include "core/switch/SwitchLibrary.h"
#include "support/TestMac.h"

#include "BenchEnvironment.h"
#include "program/ProgramOnBench.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// Off a bench every test is skipped; kelvctl itself opens the adapter.
const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchGate);

// The addresses as text, the form in which kelvctl prints them and takes them as arguments.
const QString kCore = QLatin1String(kelvtest::demo::CoreText);
const QString kAccess = QLatin1String(kelvtest::demo::AccessText);
const QString kEdge = QLatin1String(kelvtest::demo::EdgeText);
// This is set up before the gate above can skip anything, so a machine without a bench adapter
// must get through it without an exception.
const QString kBenchAdapter = QString::fromStdString(kelvtest::benchAdapterName().value_or(""));
// A 0 in this register is what discover reports as a reset; the demo's switches otherwise hold 0x2
// here.
constexpr int kSystemRegister = 0x0006;

// The registers the configuration file's sections keep.
QList<int> sectionRegisters() {
    QList<int> regs{0x0608, 0x0609, 0x0307, 0x0607, 0x0400, 0x0401, 0x0402, 0x0308};
    // Thirteen registers with two ports each cover 26 ports: 0x020A to 0x0216 and 0x060A to
    // 0x0616. With the eight above that makes 34, none of them listed twice.
    for (int k = 0; k < 13; ++k)
        regs << 0x020A + k << 0x060A + k;
    return regs;
}

// What one run of the program left behind. A code of -1 stands for a run that did not end by
// itself, which matches none of the exit codes 0 to 3 the tests expect.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

// Each test gets its own temporary folder and a settings file that names the three switches, so
// commands can say core, access or edge. Tests change registers directly in the simulator, run
// kelvctl as a separate process, and then look at its output, the simulator's registers and its
// request log.
class KelvctlOnBench : public kelvtest::DemoTest {
protected:
    void SetUp() override {
        DemoTest::SetUp();
        // Resets left pending would show up in what discover reports, so they are dealt with
        // before a test sets its own.
        kelvtest::demo::settleResets(*sim);
        // The file is closed, and so written out, when this function returns, before a test can
        // start kelvctl.
        QFile settings(dir.filePath("kelv.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[SYSTEM]\n02:00:00:00:10:01=core\n02:00:00:00:10:02=access\n02:00:00:00:10:03=edge\n");
    }

    // Runs kelvctl to its end in the test's folder, so that a relative name such as edge.kcf lands
    // there. The arguments that every run needs are added here, and tests list only what they are
    // about.
    Result kelvctl(const QStringList &arguments, bool withSettings = true) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        QStringList all = arguments + QStringList{"-i", kBenchAdapter};
        // Only runs that look for switches on the network take a waiting time. The match is on
        // whole arguments, so a file name containing one of these words would not trigger it.
        if (arguments.contains("discover") || arguments.contains("--all"))
            all += {"--wait", "1"};
        if (withSettings)
            all += {"--settings", dir.filePath("kelv.ini")};
        process.start(QStringLiteral(KELVCTL_PROGRAM), all);
        // The limit is two minutes. The message gives the command line, as one test may start many
        // runs.
        EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(' ').toStdString();
        // After a crash exitCode() means nothing, so such a run is reported as -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    // A bookmark in the simulator's log: a test keeps this number before a run and hands it to
    // requestLog() afterwards to see only what that run sent. An empty log gives 0.
    std::uint64_t lastRequest() {
        const auto log = sim->requestLog();
        return log.empty() ? 0 : log.back().sequence;
    }

    // Gives each section register a value that depends on its number and the seed, so a value
    // loaded into the wrong register is noticed. Register 0x020A is 522, and 522 * 37 + 1 = 19315,
    // of which the low ten bits are 0x373; seed 2 gives 0x374.
    void pokeSectionRegisters(const QString &mac, int seed) {
        for (int reg : sectionRegisters())
            sim->pokeRegister(simMac(mac), std::uint16_t(reg), std::uint32_t((reg * 37 + seed) & 0x3FF));
        // Only the bits a load applies differ between the switches.
        sim->pokeRegister(simMac(mac), 0x0607, seed & 1 ? 0x12 : 0x02);
        // Like the line before, this has to follow the loop, which has already put a patterned
        // value into both registers. Bits that a load leaves alone would otherwise keep two
        // switches from ever comparing equal.
        sim->pokeRegister(simMac(mac), 0x0308, seed & 1 ? 0x1 : 0x0);
    }

    // Reads the registers from the simulator and not through kelvctl, so a mistake in kelvctl's
    // own reading cannot hide one in its writing. The map lets two switches be compared register
    // by register.
    std::map<int, std::uint32_t> sectionValues(const QString &mac) {
        std::map<int, std::uint32_t> values;
        for (int reg : sectionRegisters())
            values[reg] = sim->readRegister(simMac(mac), std::uint16_t(reg));
        return values;
    }

    // The expectation matters when two files are compared: two that cannot be opened would both
    // read as empty and look equal.
    QByteArray fileText(const QString &name) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    // Removed with its contents when the test ends, so no test finds the files of another.
    QTemporaryDir dir;
};

TEST_F(KelvctlOnBench, DiscoverListsTheNetworkInTextAndJsonAndOnlyReportsAReset) {
    sim->pokeRegister(simMac(kAccess), kSystemRegister, 0x0); // reset, no controller
    const Result text = kelvctl({"discover"});
    EXPECT_EQ(text.code, 0) << text.err.toStdString();
    // The port as a user reads it, counted from 1, where the chip counts from 0. Under map 0 chip
    // port 5 is port 6, the plain 6 in the JSON links further down.
    const auto user = [](int variant, int chip) { return QString::number(PortMap::chipToUser(variant, chip) + 1); };
    QString shown = text.out;
    shown.replace(QRegularExpression("  \\d+ s ago\n"), "  N s ago\n"); // how long ago each answered varies
    // The down link port is padded after its conversion, since it may have one or two digits. The
    // device in the last row has no name in the settings, so its address stands without brackets.
    EXPECT_EQ(shown, "Name    MAC Address        Chip    Vendor      System Info  Reset  Last seen\n"
                     "core    02:00:00:00:10:01  0x2426  0x4B454C56  0x2                 N s ago\n"
                     "access  02:00:00:00:10:02  0x2426  0x4B454C56  0x0          yes    N s ago\n"
                     "edge    02:00:00:00:10:03  0x2426  0x4B454C56  0x2                 N s ago\n"
                     "02:00:00:00:10:02 resetting flag is on\n"
                     "\n"
                     "Down Link MAC                 Down Link Port       Up Link Address               Up Link Port\n"
                     "02:00:00:00:10:02 ( access )  " +
                         user(1, 23).leftJustified(14) + "  -->  02:00:00:00:10:01 ( core )    " + user(0, 5) +
                         "\n"
                         "02:00:00:00:10:03 ( edge )    " +
                         user(2, 0).leftJustified(14) + "  -->  02:00:00:00:10:02 ( access )  " + user(1, 10) +
                         "\n"
                         "02:00:00:00:10:01 ( core )    G1              -->  02:00:5E:00:00:FE             4\n");

    const Result json = kelvctl({"discover", "--json", "--all"});
    EXPECT_EQ(json.code, 0) << json.err.toStdString();
    QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QJsonArray switches = document["switches"].toArray();
    for (qsizetype i = 0; i < switches.size(); ++i) { // how long ago a switch answered varies
        // toObject() returns a copy, so the shortened object has to be stored back into the array.
        // That lastSeen exists is checked first, because the comparison below no longer can.
        QJsonObject sw = switches[i].toObject();
        EXPECT_TRUE(sw.contains("lastSeen"));
        sw.remove("lastSeen");
        switches[i] = sw;
    }
    const auto device = [](const QString &mac, const QString &name, const QString &system, bool reset) {
        return QJsonObject{{"mac", mac},           {"name", name},  {"chipId", "0x2426"}, {"vendorId", "0x4B454C56"},
                           {"systemInfo", system}, {"reset", reset}};
    };
    // Comparing whole arrays also fixes the order of the switches and rules out keys that are not
    // listed here.
    EXPECT_EQ(switches, (QJsonArray{device(kCore, "core", "0x2", false), device(kAccess, "access", "0x0", true),
                                    device(kEdge, "edge", "0x2", false)}));
    const auto end = [](const QString &mac, const QJsonValue &name, int port) {
        return QJsonObject{{"mac", mac}, {"name", name}, {"port", port}};
    };
    const auto link = [](const QJsonObject &down, const QJsonObject &up) {
        return QJsonObject{{"downlink", down}, {"uplink", up}};
    };
    // The port that text shows as G1 is the number 25 here, and a device without a name gets null,
    // not an empty string.
    EXPECT_EQ(document["links"].toArray(),
              (QJsonArray{link(end(kAccess, "access", user(1, 23).toInt()), end(kCore, "core", 6)),
                          link(end(kEdge, "edge", user(2, 0).toInt()), end(kAccess, "access", user(1, 10).toInt())),
                          link(end(kCore, "core", 25), end("02:00:5E:00:00:FE", QJsonValue(), 4))}));
    EXPECT_EQ(sim->readRegister(simMac(kAccess), kSystemRegister), 0x0u) << "the reset is not acknowledged";
    // The log is read from its start, so this covers both runs above.
    for (const auto &request : sim->requestLog())
        EXPECT_NE(request.opcode, kelvsim::opcode::Set) << "discover writes nothing";
}

TEST_F(KelvctlOnBench, SetWithReadBackThenGetInTextAndJson) {
    const std::uint64_t before = lastRequest();
    const Result set = kelvctl({"set", "core", "0x0607", "0x12", "--verify"});
    EXPECT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(set.out, "02:00:00:00:10:01 (core): wrote 0x12 to register 0x0607, read back 0x12\n");
    EXPECT_EQ(sim->readRegister(simMac(kCore), 0x0607), 0x12u);
    // Hellos are left out, so the list holds just the register accesses.
    QStringList registerRequests;
    for (const auto &request : sim->requestLog(before))
        if (request.opcode != kelvsim::opcode::Hello)
            registerRequests << QString::asprintf("op=%d reg=0x%04X value=0x%X key=0x%X %s", request.opcode,
                                                  request.reg, request.value, request.key, request.result.c_str());
    // Comparing the whole list shows three things: the write comes before the read back, neither
    // is repeated, and both carry the switch's key.
    EXPECT_EQ(registerRequests, (QStringList{"op=2 reg=0x0607 value=0x12 key=0x1234 applied",
                                             "op=1 reg=0x0607 value=0x0 key=0x1234 answered"}));

    // 1543 is 0x0607 in decimal. This also names the switch by its address where the command above
    // used its name.
    EXPECT_EQ(kelvctl({"get", kCore, "1543"}).out, "0x12\n");
    const Result json = kelvctl({"get", "edge", "0x0206", "--json"});
    // The value appears as a number and as hex text. The hex is not padded, unlike the register
    // number with its four digits.
    EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object(),
              (QJsonObject{{"switch", QJsonObject{{"mac", kEdge}, {"name", "edge"}}},
                           {"register", "0x0206"},
                           {"value", 0x08},
                           {"hex", "0x8"}}));
}

TEST_F(KelvctlOnBench, ASilentSwitchGivesExitOneNamingTheRegister) {
    // The simulator keeps running but gives no answers for this switch, so kelvctl has to give up
    // by itself.
    sim->setFault(simMac(kCore), kelvsim::fault::Silent, "1");
    const Result get = kelvctl({"get", "core", "0x0206"});
    EXPECT_EQ(get.code, 1);
    EXPECT_EQ(get.err, "kelvctl: switch 02:00:00:00:10:01 (core): reading register 0x0206 got no answer\n");
    EXPECT_EQ(get.out, QString());
}

TEST_F(KelvctlOnBench, BadSwitchRegisterOrValueGiveExitTwoAndSendNothing) {
    const std::uint64_t before = lastRequest();
    // In turn: a name that is not in the settings, an address with five bytes instead of six, a
    // register above 16 bits, a value above 32 bits, a value that is no number, and a --key that
    // is not accepted.
    for (const QStringList &arguments :
         {QStringList{"get", "nosuch", "0x0206"}, QStringList{"get", "02:00:00:00:10", "0x0206"},
          QStringList{"get", "core", "0x10000"}, QStringList{"set", "core", "0x0607", "0x1FFFFFFFF"},
          QStringList{"set", "core", "0x0607", "twelve"}, QStringList{"set", "core", "0x0607", "1", "--key", "7"}}) {
        const Result result = kelvctl(arguments);
        EXPECT_EQ(result.code, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith("kelvctl: ")) << result.err.toStdString();
    }
    // The last sequence number has not moved, so the arguments were turned down before a frame
    // went out.
    EXPECT_EQ(lastRequest(), before) << "not even a hello";
}

TEST_F(KelvctlOnBench, AConfigurationSavedFromOneSwitchLoadsIntoAnotherAndTheDiffShowsExactlyWhatChanged) {
    // An odd and an even seed, so that the two registers with fixed patterns differ as well:
    // 0x0607 holds 0x12 on edge and 0x02 on core, and 0x0308 holds 0x1 and 0x0.
    pokeSectionRegisters(kEdge, 1);
    pokeSectionRegisters(kCore, 2);
    EXPECT_EQ(kelvctl({"config", "save", "edge", "edge.kcf"}).code, 0);
    const std::uint64_t beforeRefusal = lastRequest();
    // Both switches have 26 ports, so it is the port map alone that makes kelvctl refuse.
    const Result refused = kelvctl({"config", "load", "edge.kcf", "core"});
    EXPECT_EQ(refused.code, 2) << "edge has port map 2, core port map 0";
    EXPECT_TRUE(refused.err.contains("26 ports, port map 2; 02:00:00:00:10:01 (core) has 26 ports, port map 0"))
        << refused.err.toStdString();
    for (const auto &request : sim->requestLog(beforeRefusal))
        EXPECT_NE(request.opcode, kelvsim::opcode::Set) << "a refused load writes nothing";
    const Result load = kelvctl({"config", "load", "edge.kcf", "core", "--any-layout"});
    EXPECT_EQ(load.code, 0) << load.err.toStdString();
    EXPECT_EQ(load.out, "loaded " + dir.filePath("edge.kcf") + " into 02:00:00:00:10:01 (core)\n");
    // The registers must match one to one although the port maps differ: --any-layout loads the
    // values as they are in the file.
    EXPECT_EQ(sectionValues(kCore), sectionValues(kEdge));
    EXPECT_EQ(kelvctl({"config", "save", "core", "core.kcf"}).code, 0);
    // Cuts from the section's header up to the next line that starts with a bracket, so the
    // following section moves into its place. Another section has to come after this one.
    const auto withoutLayout = [](QByteArray text) { // the one section the switches' layouts make differ
        const qsizetype start = text.indexOf("[Port Layout]\n"), end = text.indexOf("\n[", start + 1);
        return start < 0 ? text : text.remove(start, end + 1 - start);
    };
    EXPECT_EQ(withoutLayout(fileText("core.kcf")), withoutLayout(fileText("edge.kcf")));
    // Without this, the comparison above could pass on files that say nothing about the layout.
    EXPECT_NE(fileText("core.kcf"), fileText("edge.kcf"));

    // Three registers of core change; the diff names exactly those and writes nothing.
    sim->pokeRegister(simMac(kCore), 0x020C, 0x77);
    sim->pokeRegister(simMac(kCore), 0x0401, 0x5);
    const std::uint32_t global = sim->readRegister(simMac(kCore), 0x0607);
    // After the load the register holds 0x12. Flipping bit 4 and setting bit 8 makes it 0x102, and
    // the diff should announce 0x112: bit 4 comes back from the file, while bit 8 stays as the
    // switch has it.
    sim->pokeRegister(simMac(kCore), 0x0607, (global ^ 0x10) | 0x100); // a loaded bit and one a load keeps
    const std::uint64_t before = lastRequest();
    const Result diff = kelvctl({"config", "diff", "edge.kcf", "core", "--json"});
    EXPECT_EQ(diff.code, 0) << diff.err.toStdString();
    const auto edge = sectionValues(kEdge);
    // JSON numbers are doubles, and a double holds any 32-bit register value exactly.
    const auto change = [](const char *reg, double oldValue, double newValue) {
        return QJsonObject{{"register", reg}, {"old", oldValue}, {"new", newValue}};
    };
    const QJsonObject document = QJsonDocument::fromJson(diff.out.toUtf8()).object();
    EXPECT_EQ(document["switch"], (QJsonObject{{"mac", kCore}, {"name", "core"}}));
    EXPECT_EQ(document["file"], dir.filePath("edge.kcf"));
    // The order counts here and is not by register number: 0x0607 comes before 0x0401. With seed 1
    // the file's value for 0x020C is 0x3BD, to replace 0x77.
    EXPECT_EQ(document["changes"], (QJsonArray{change("0x020C", 0x77, edge.at(0x020C)),
                                               change("0x0607", (global ^ 0x10) | 0x100, global | 0x100),
                                               change("0x0401", 0x5, edge.at(0x0401))}));
    EXPECT_EQ(document["layout"], (QJsonObject{{"file", QJsonObject{{"portCount", 26}, {"portMap", 2}}},
                                               {"switch", QJsonObject{{"portCount", 26}, {"portMap", 0}}},
                                               {"differs", true}}));
    QSet<QString> subjects; // the ports of the bandwidth pair (chip ports 4, 5), an option, the forced ports
    for (const QJsonValue &setting : document["settings"].toArray())
        subjects << setting["section"].toString() + "/" + setting["subject"].toString();
    // 0x020C is the third bandwidth register, so it covers chip ports 4 and 5, shown as 5 and 6.
    // One of them is enough, as a changed register need not change the setting of both its ports.
    EXPECT_TRUE(subjects.contains("Port Config/port 5") || subjects.contains("Port Config/port 6"))
        << QStringList(subjects.begin(), subjects.end()).join(", ").toStdString();
    // Nothing follows the slash where a setting belongs to the switch and not to a port.
    EXPECT_TRUE(subjects.contains("Global Config/"));
    EXPECT_TRUE(subjects.contains("QoS Config/"));
    for (const auto &request : sim->requestLog(before))
        EXPECT_NE(request.opcode, kelvsim::opcode::Set) << "a diff writes nothing";
    EXPECT_EQ(sim->readRegister(simMac(kCore), 0x020C), 0x77u);
}

TEST_F(KelvctlOnBench, AFreshSaveDiffedAgainstItsOwnSwitchChangesNothing) {
    sim->restartNow(simMac(kAccess)); // as after a restart: the reset control register reads 0
    // The restart takes its own time, so the simulator is asked every 100 ms, for at most 20
    // seconds. A file saved in the middle of it would not describe a settled switch.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sim->restartState(simMac(kAccess)).restarting && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(sim->readRegister(simMac(kAccess), 0x0000), 0x0u);
    ASSERT_EQ(kelvctl({"config", "save", "access", "access.kcf"}).code, 0);
    const Result text = kelvctl({"config", "diff", "access.kcf", "access"});
    EXPECT_EQ(text.code, 0) << text.err.toStdString();
    EXPECT_EQ(text.out,
              "loading " + dir.filePath("access.kcf") + " would change no register of 02:00:00:00:10:02 (access)\n");
    const QJsonObject json =
        QJsonDocument::fromJson(kelvctl({"config", "diff", "access.kcf", "access", "--json"}).out.toUtf8()).object();
    // The lists must be there and be empty. A missing key gives an undefined value, which is not
    // equal to an empty array.
    EXPECT_EQ(json["changes"], QJsonArray());
    EXPECT_EQ(json["settings"], QJsonArray());
    EXPECT_EQ(json["layout"]["differs"], false);

    // Taken after the save and the diffs, so that only the load's own requests are looked at.
    const std::uint64_t before = lastRequest();
    const Result load = kelvctl({"config", "load", "access.kcf", "access", "--only-differing", "--json"});
    EXPECT_EQ(load.code, 0) << load.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(load.out.toUtf8())["written"], QJsonArray());
    for (const auto &request : sim->requestLog(before))
        EXPECT_NE(request.opcode, kelvsim::opcode::Set) << "nothing differs, nothing is written";
}

TEST_F(KelvctlOnBench, FilesPassBetweenKelvctlAndTheProgramsCore) {
    // This process talks to the switches through the program's own library, while each kelvctl run
    // is a process of its own. Files are the only thing that passes between the two.
    SwitchLibrary &library = switchLibrary();
    // The library is shared by the whole process, so its adapter may already be open.
    if (!library.isAdapterOpen()) {
        library.setHelloInterval(3600); // one hello at the open, then quiet
        ASSERT_TRUE(kelvtest::openBenchAdapter(library));
    }
    const auto registersOf = [](const QString &mac) { return switchRegisters({testMac(mac), kelvtest::demo::Key}); };

    pokeSectionRegisters(kEdge, 3);
    pokeSectionRegisters(kCore, 4);
    // First direction: the program's core writes the file and kelvctl reads it.
    ASSERT_EQ(ConfigFiles::saveSwitchConfig(*registersOf(kEdge), dir.filePath("by-program.kcf")).problem, QString());
    EXPECT_EQ(kelvctl({"config", "load", "by-program.kcf", "core", "--any-layout"}).code, 0);
    EXPECT_EQ(sectionValues(kCore), sectionValues(kEdge));

    // After the first half both switches hold the values of seed 3, so edge needs new ones or the
    // second load would have nothing to prove. Register 0x020A, for example, goes from 0x375 to
    // 0x377.
    pokeSectionRegisters(kEdge, 5);
    EXPECT_EQ(kelvctl({"config", "save", "edge", "by-kelvctl.kcf"}).code, 0);
    // Second direction. The sections are loaded directly here, so no option is needed for the
    // differing port maps.
    configSections().loadAll(*registersOf(kCore), IniFile(dir.filePath("by-kelvctl.kcf")), programClock());
    EXPECT_EQ(sectionValues(kCore), sectionValues(kEdge));
}

TEST_F(KelvctlOnBench, EverySwitchSavedIntoAFolderAsTheProgramNamesTheFiles) {
    // The test does not create the folder backup; the run has to do that in its working directory.
    const Result all = kelvctl({"config", "save", "--all", "backup", "--json"});
    EXPECT_EQ(all.code, 0) << all.err.toStdString();
    // Each switch has its own entry with an error that is null when its file was saved. The file
    // name is the address with underscores for the colons.
    const auto saved = [&](const QString &mac, const char *name, const char *file) {
        return QJsonObject{{"switch", QJsonObject{{"mac", mac}, {"name", name}}},
                           {"file", dir.filePath(QStringLiteral("backup/") + file)},
                           {"error", QJsonValue()}};
    };
    EXPECT_EQ(QJsonDocument::fromJson(all.out.toUtf8()).object(),
              (QJsonObject{{"files", QJsonArray{saved(kCore, "core", "02_00_00_00_10_01.kcf"),
                                                saved(kAccess, "access", "02_00_00_00_10_02.kcf"),
                                                saved(kEdge, "edge", "02_00_00_00_10_03.kcf")}}}));
    EXPECT_EQ(kelvctl({"config", "save", "access", "access.kcf"}).code, 0);
    // Saving one switch and saving them all must give the same file, byte for byte.
    EXPECT_EQ(fileText("backup/02_00_00_00_10_02.kcf"), fileText("access.kcf"));
}

TEST_F(KelvctlOnBench, CountersAsJsonAndForAMonitoringSystem) {
    // Counter registers follow the ports from 0x070D on, and G1 is the 25th port, hence 24
    // further, at 0x0725. Traffic goes on during the run, so the counter is read before and after
    // it and kelvctl's reading must lie between the two.
    const std::uint32_t before = sim->readRegister(simMac(kCore), 0x070D + 24); // G1 receives
    const Result json = kelvctl({"counters", "core", "--json"});
    const std::uint32_t after = sim->readRegister(simMac(kCore), 0x070D + 24);
    EXPECT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonArray switches = QJsonDocument::fromJson(json.out.toUtf8()).object()["switches"].toArray();
    ASSERT_EQ(switches.size(), 1);
    const QJsonArray ports = switches[0].toObject()["ports"].toArray();
    // Stops the test here if ports are missing, since entry 24 is looked up below.
    ASSERT_EQ(ports.size(), 26);
    EXPECT_EQ(ports[0].toObject()["port"], "1");
    const QJsonObject g1 = ports[24].toObject();
    EXPECT_EQ(g1["port"], "G1");
    EXPECT_EQ(g1["rx"].toObject()["kind"], "bytes");
    EXPECT_EQ(g1["third"].toObject()["kind"], "drops");
    const double reading = g1["rx"].toObject()["reading"].toDouble();
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, after);

    const Result all = kelvctl({"counters", "--all", "--format", "prometheus"});
    EXPECT_EQ(all.code, 0) << all.err.toStdString();
    int samples = 0;
    for (const QString &line : all.out.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("kelv_port_received_bytes_total{"))
            ++samples;
    // One sample for each port of core, access and edge, 76 in total.
    EXPECT_EQ(samples, 26 + 24 + 26);
    // The label names the last of the 24 ports of access. The blank at the end separates the
    // labels from the sample's value, which varies.
    EXPECT_TRUE(all.out.contains("kelv_port_received_bytes_total{switch=\"02:00:00:00:10:02\",port=\"24\"} "));
    EXPECT_FALSE(all.out.contains('\x1b')) << "no colours into a pipe";
    EXPECT_FALSE(all.err.contains('\r')) << "no progress into a pipe";
}

// kelvctl run by a user without the right to capture: its adapter does not open.
Result withoutCaptureRight(const QStringList &arguments) {
    QProcess process;
    // The test's folder is open only to its owner, and the run below is a different user. For the
    // same reason no settings file is passed, so callers give the switch by its address.
    process.setWorkingDirectory("/");
    // setpriv replaces itself with kelvctl, so the exit code is kelvctl's own. The supplementary
    // groups are dropped too, as access to the program or the adapter might come through one of
    // them.
    process.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all",
                                         QStringLiteral(KELVCTL_PROGRAM)} +
                                 arguments + QStringList{"-i", kBenchAdapter});
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST_F(KelvctlOnBench, AProcessWithoutTheRightToCaptureGetsExitThreeAndTheHint) {
    const Result run = withoutCaptureRight({"get", kCore, "0x0206"});
    const QString &err = run.err;
    EXPECT_EQ(run.code, 3) << err.toStdString();
    // The message has to name the adapter and the reason; the two checks after it look for the
    // ways to get the right.
    EXPECT_TRUE(err.contains("kelvctl: cannot open adapter " + kBenchAdapter +
                             ": this process may not capture frames; capturing needs root"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("setcap cap_net_raw+ep")) << err.toStdString();
    EXPECT_TRUE(err.contains("sudo adduser $USER kelv")) << err.toStdString();
}

TEST_F(KelvctlOnBench, TheLibrarysOwnLinesReachNoOutputButWithVerboseStandardError) {
    const Result quiet = withoutCaptureRight({"get", kCore, "0x0206"});
    EXPECT_EQ(quiet.code, 3);
    EXPECT_EQ(quiet.out, QString());
    EXPECT_TRUE(quiet.err.startsWith("kelvctl: cannot open adapter ")) << quiet.err.toStdString();
    EXPECT_FALSE(quiet.err.contains("Unable to open the adapter")) << quiet.err.toStdString();
    // One line break means that the reason and the hints of the test above are all in a single
    // line.
    EXPECT_EQ(quiet.err.count('\n'), 1) << "kelvctl's one message: " << quiet.err.toStdString();

    const Result verbose = withoutCaptureRight({"get", kCore, "0x0206", "--verbose"});
    EXPECT_EQ(verbose.code, 3);
    EXPECT_EQ(verbose.out, QString());
    // With --verbose the library's line comes first, as it is printed while the open fails, and
    // kelvctl's message starts on a new line after it.
    EXPECT_TRUE(verbose.err.startsWith("Unable to open the adapter ")) << verbose.err.toStdString();
    EXPECT_TRUE(verbose.err.contains("\nkelvctl: cannot open adapter ")) << verbose.err.toStdString();
}

TEST_F(KelvctlOnBench, AFailureAskedForAsJsonIsOneErrorDocument) {
    const Result adapter = withoutCaptureRight({"get", kCore, "0x0206", "--format", "json"});
    EXPECT_EQ(adapter.code, 3);
    const QJsonObject error = QJsonDocument::fromJson(adapter.out.toUtf8()).object()["error"].toObject();
    EXPECT_EQ(error["exitCode"], 3);
    EXPECT_EQ(error["command"], "get");
    EXPECT_TRUE(error["message"].toString().startsWith("cannot open adapter ")) << adapter.out.toStdString();
    // The failure came before a switch was asked, so these are null. They still have to be
    // present: a missing key would be undefined and not equal to null.
    for (const char *key : {"switch", "operation", "register", "value"})
        EXPECT_EQ(error[key], QJsonValue()) << key;
    EXPECT_TRUE(adapter.err.startsWith("kelvctl: cannot open adapter ")) << "and the message as always";

    // The second kind of failure, with a switch and a register to name. This run has the settings
    // file, so the name core appears in the message and in the switch object.
    sim->setFault(simMac(kCore), kelvsim::fault::Silent, "1");
    const Result silent = kelvctl({"get", "core", "0x0206", "--json"});
    EXPECT_EQ(silent.code, 1);
    EXPECT_EQ(QJsonDocument::fromJson(silent.out.toUtf8()).object(),
              (QJsonObject{{"error", QJsonObject{{"command", "get"},
                                                 {"exitCode", 1},
                                                 {"message", "switch 02:00:00:00:10:01 (core): reading register "
                                                             "0x0206 got no answer"},
                                                 {"operation", "read"},
                                                 {"register", "0x0206"},
                                                 {"switch", QJsonObject{{"mac", kCore}, {"name", "core"}}},
                                                 {"value", QJsonValue()}}}}));
}

} // namespace
