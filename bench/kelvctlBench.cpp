// kelvctl config save --all on the simulated `scale` network (128
// switches): the time to save every switch into its own file, through
// kelvctl's own code in-process, next to the reads it made times the
// single-read p50 (what the same reads one after the other would cost).
// Run on the test bench: scripts/bench.sh.
#include "CommandLine.h"
#include "ConfigCommands.h"
#include "ExitCode.h"
#include "Session.h"

#include "core/switch/SwitchLibrary.h"

#include "BenchAdapter.h"
#include "BenchTiming.h"
#include "SimControl.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kSwitches = 128;
// The save is timed this many times and the median is printed, so one slow run does not move the
// result.
constexpr int kRepeats = 5;

using kelvtest::median;
using kelvtest::msSince;

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (kelvtest::benchAdapterIndex("kelvctlBench") < 0)
        return kelvtest::BenchNotUsable;
    // Holds the settings file and the saved configurations, and is deleted with its contents when
    // main returns.
    QTemporaryDir work;
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    Output quiet(&out, &err, false, false);

    Invocation invocation;
    invocation.command = Command::ConfigSave;
    invocation.all = true;
    // Dereferenced without a check here, so this relies on the adapter check at the top of main
    // having passed.
    invocation.interfaceName = QString::fromStdString(*kelvtest::benchAdapterName());
    invocation.settingsPath = work.filePath("kelv.ini");
    invocation.waitSeconds = 1;
    try {
        Session session(invocation, quiet);
        session.openAdapter();
        QList<SwitchTarget> switches;
        // Each pass replaces the list instead of adding to it, so a single discovery has to find
        // all 128 switches. The loop ends at the first one that does, or after ten.
        for (int attempt = 0; attempt < 10 && switches.size() < kSwitches; ++attempt)
            switches = session.discoverNetwork();
        if (switches.size() < kSwitches) {
            std::fprintf(stderr, "kelvctlBench: %lld of the %d simulated switches answered\n",
                         static_cast<long long>(switches.size()), kSwitches);
            return 1;
        }

        std::vector<double> micros;
        const auto registers = session.registersOf(switches.front().mac);
        // Only successful reads leave a sample. With none at all the p50 becomes 0, and so does
        // the sequential estimate.
        for (int i = 0; i < 500; ++i) {
            const auto start = Steady::now();
            if (registers->read(0x0206))
                micros.push_back(msSince(start) * 1000.0);
        }
        const double p50 = micros.empty() ? 0 : median(micros);

        QDir().mkpath(work.filePath("backup"));
        auto sim = kelvsim::SimControl::fromEnvironment();
        std::vector<double> ms;
        long long reads = 0;
        for (int i = 0; i < kRepeats; ++i) {
            // Emptied before each run so that the log counted below holds this run's requests and
            // not the earlier ones or the p50 reads.
            sim.clearRequestLog();
            const auto start = Steady::now();
            const QList<SavedConfiguration> saved = saveConfigurations(session, switches, work.filePath("backup"));
            ms.push_back(msSince(start));
            // One switch that could not be saved ends the bench, because a run that skipped work
            // would look too fast.
            for (const SavedConfiguration &one : saved)
                if (!one.error.isEmpty()) {
                    std::fprintf(stderr, "kelvctlBench: %s\n", qPrintable(one.error));
                    return 1;
                }
            // Reset on each run: the printed count is that of the last run, while the time is the
            // median over all of them.
            reads = 0;
            for (const auto &request : sim.requestLog())
                reads += request.opcode == kelvsim::opcode::Get;
        }
        // The p50 is in microseconds, hence the division: 2000 reads at 500 us give 1000 ms, and a
        // median save of 250 ms then prints as 4.0 x faster.
        const double sequential = double(reads) * p50 / 1000.0;
        std::printf("single register read p50: %.1f us\n", p50);
        std::printf("config save --all, %d switches: %8.1f ms (median of %d)   %lld reads   reads x p50 = %8.1f ms   "
                    "%.1f x faster\n",
                    kSwitches, median(ms), kRepeats, reads, sequential, median(ms) > 0 ? sequential / median(ms) : 0.0);
        std::printf("target: under 2000 ms\n");
    } catch (const CommandFailure &failure) {
        std::fprintf(stderr, "kelvctlBench: %s\n", qPrintable(failure.message));
        return 1;
    }
    return 0;
}
