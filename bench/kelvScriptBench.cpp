// A script file of 1,000 get and set lines run by the script console over
// the real library against kelvSim, next to the sum of the single-operation
// p50s of its lines (a get and a set, each measured alone in the same run).
// The console runs on the offscreen platform as in the program: the lines
// run on the page's worker and each output line is handed to the UI thread,
// which meanwhile keeps a 5 ms timer; its largest gap shows whether the
// window stays responsive and the output list keeps up.
// Run on the test bench: scripts/bench.sh (demo profile).
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"
#include "pages/page_ScriptDiag.h"
#include "widgets/EnterEdit.h"
#include "widgets/FileDialog.h"

#include "BenchStart.h"
#include "BenchTiming.h"
#include "program/ProgramOnBench.h"

#include "core/switch/KelvLibrary.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kLines = 1000; // half gets, half sets
constexpr int kSingleOps = 1000;
constexpr int kRuns = 5;
constexpr int kTickMs = 5;
constexpr int kScratchRegister = 0x030B;

using kelvtest::median;
using kelvtest::msSince;

// p50 of one operation, in ms; failures counted.
double singleP50(const std::function<bool(int)> &op, int &failures) {
    const kelvtest::Samples samples = kelvtest::timeEach(kSingleOps, op);
    failures += samples.failures;
    return samples.median();
}

QByteArray scriptText() {
    QByteArray text;
    for (int i = 0; i < kLines; ++i)
        text += i % 2 ? QByteArray("set 0x30b 0x") + QByteArray::number(i & 0xFFFF, 16) + "\r\n"
                      : QByteArray("get 0x30b\r\n");
    return text;
}

struct Run {
    double ms = 0;
    double largestTickGapMs = 0;
    int outputLines = 0;
    int errorLines = 0;
};

Run runOnce(Cpage_ScriptDiag &page, QListWidget &output) {
    const int before = output.count();
    Run run;
    auto lastTick = Steady::now();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        run.largestTickGapMs = std::max(run.largestTickGapMs, msSince(lastTick));
        lastTick = Steady::now();
    });
    tick.start(kTickMs);
    // The UI thread waits in its event loop, as in the program.
    QEventLoop loop;
    const auto connection = QObject::connect(&page, &Cpage_ScriptDiag::scriptFinished, &loop, &QEventLoop::quit);
    const auto start = Steady::now();
    lastTick = start;
    page.runScriptFile();
    if (page.isScriptRunning())
        loop.exec();
    run.ms = msSince(start);
    QObject::disconnect(connection);
    page.waitUntilIdle(); // the worker's own end, before the next run
    tick.stop();
    run.outputLines = output.count() - before;
    for (int i = before; i < output.count(); ++i)
        run.errorLines += output.item(i)->text().contains(QStringLiteral("error"));
    return run;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto bench = kelvtest::findBench("kelvScriptBench");
    if (!bench)
        return kelvtest::BenchNotUsable;
    // kelvLib's, as the page's own registers.
    KelvLibrary library;
    if (!kelvtest::startProgram("kelvScriptBench", library, *bench))
        return 1;
    const SwitchIdentity identity = kelvtest::identityOf(bench->target);
    const MacAddress &mac = identity.mac;
    QTemporaryDir workingDirectory;
    AppPaths::setWorkingDirectory(workingDirectory.path());

    // The floor: each line's operation alone.
    const auto registers = library.registers(identity);
    int singleFailures = 0;
    const double getP50 = singleP50([&](int) { return registers->read(kScratchRegister).ok(); }, singleFailures);
    const double setP50 =
        singleP50([&](int i) { return registers->write(kScratchRegister, i & 0xFFFF).ok(); }, singleFailures);
    const double floor = kLines / 2 * getP50 + kLines / 2 * setP50;

    const QString path = workingDirectory.filePath(QStringLiteral("bench.script"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(scriptText()) < 0) {
        std::fprintf(stderr, "kelvScriptBench: cannot write the script file\n");
        return 1;
    }
    file.close();
    setOpenFileHandler([path](const QString &, const QString &) { return path; });

    Cpage_ScriptDiag page;
    page.show();
    page.findChild<CEnterEdit *>(QStringLiteral("commandLine"))->setText(scriptUnlockCode());
    page.runCommandLine();
    auto *output = page.findChild<QListWidget *>(QStringLiteral("scriptOutput"));

    std::vector<double> times;
    double largestGap = 0;
    int lines = 0;
    int errors = 0;
    for (int r = 0; r < kRuns; ++r) {
        const Run run = runOnce(page, *output);
        times.push_back(run.ms);
        largestGap = std::max(largestGap, run.largestTickGapMs);
        lines += run.outputLines;
        errors += run.errorLines;
    }
    const double ms = median(times);

    std::printf("kelvScriptBench on %s: switch %s, a script of %d lines (%d get, %d set), %d runs\n\n",
                bench->adapterName.c_str(), mac.text().toLocal8Bit().constData(), kLines, kLines / 2, kLines / 2,
                kRuns);
    std::printf("single get p50 %.3f ms, single set p50 %.3f ms over %d each, failures %d\n\n", getP50, setP50,
                kSingleOps, singleFailures);
    std::printf("%-34s %8.2f ms   lines x p50 = %8.2f ms   ratio %5.2f (target <= 1.50)\n", "Script of 1000 lines", ms,
                floor, floor > 0 ? ms / floor : 0.0);
    std::printf("%-34s %8d of %d   error lines %d\n", "output lines shown", lines, kLines * kRuns, errors);
    std::printf("%-34s %8.2f ms (UI timer every %d ms while the script ran)\n", "largest UI gap", largestGap, kTickMs);
    return 0;
}
