// The README's demo walk-through of a reset, on the test bench: what
// `scripts/demo.sh restart SWITCH` does to the running demo's simulator,
// seen as the next discovery pass sees it.
#include "BenchEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Off a bench every test is skipped; the programs open the adapter themselves.
const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchGate);

const QString kAccess = QLatin1String(kelvtest::demo::AccessText);

struct ProgramRun {
    int code = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// A demo build folder as the running demo leaves it: the simulator's
// program and the link to its control socket.
struct DemoFolder {
    QTemporaryDir build;
    DemoFolder() {
        QDir(build.path()).mkpath("demo");
        QDir(build.path()).mkpath("kelvSim");
        EXPECT_TRUE(QFile::link(qEnvironmentVariable("KELV_SIM_SOCKET"), build.filePath("demo/kelvSim.sock")));
        EXPECT_TRUE(QFile::link(QStringLiteral(KELV_SIM_PROGRAM), build.filePath("kelvSim/kelvSim")));
    }
    ProgramRun restart(const QString &which) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KELV_DEMO_BUILD", build.path());
        return runProgram("bash", {QStringLiteral(KELV_SOURCE_DIR "/scripts/demo.sh"), "restart", which}, environment);
    }
};

TEST(DemoWalkThrough, RestartingASwitchMakesTheNextDiscoveryReportItsReset) {
    auto sim = kelvsim::SimControl::fromEnvironment();
    const kelvsim::MacAddress access = kelvtest::demo::Access;
    sim.pokeRegister(access, 0x0006, 0x1); // its last reset was acknowledged
    const int restartsBefore = sim.restartState(access).restarts;

    DemoFolder demo;
    const ProgramRun restart = demo.restart("access");
    ASSERT_EQ(restart.code, 0) << restart.err.toStdString();
    EXPECT_TRUE(restart.out.contains("it warns \"" + kAccess + " resetting flag is on\"")) << restart.out.toStdString();
    EXPECT_EQ(sim.restartState(access).restarts, restartsBefore + 1);

    // The demo profile's switches are silent for two seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sim.restartState(access).restarting && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(sim.restartState(access).restarting);
    EXPECT_EQ(sim.readRegister(access, 0x0006), 0x0u) << "reset flag on: no controller, acknowledge bit clear";

    QTemporaryDir work;
    const ProgramRun discover =
        runProgram(QStringLiteral(KELVCTL_PROGRAM),
                   {"discover", "--wait", "1", "-i", QString::fromStdString(*kelvtest::benchAdapterName()),
                    "--settings", work.filePath("kelv.ini")},
                   QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(discover.code, 0) << discover.err.toStdString();
    EXPECT_TRUE(discover.out.contains(kAccess + " resetting flag is on")) << discover.out.toStdString();
}

TEST(DemoWalkThrough, AnUnknownSwitchOrNoRunningDemoIsRefusedWithWhatToDo) {
    DemoFolder demo;
    const ProgramRun unknown = demo.restart("nosuch");
    EXPECT_NE(unknown.code, 0);
    EXPECT_TRUE(unknown.err.contains("restart which switch? core, access or edge")) << unknown.err.toStdString();

    QFile::remove(demo.build.filePath("demo/kelvSim.sock"));
    const ProgramRun notRunning = demo.restart("access");
    EXPECT_NE(notRunning.code, 0);
    EXPECT_TRUE(notRunning.err.contains("no demo is running")) << notRunning.err.toStdString();
}

} // namespace
