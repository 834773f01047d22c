// What a page costs over the real library against kelvSim: the Port
// Configuration refresh, the Port Status refresh and Save configuration,
// each next to its number of reads times the single-read p50 of the same
// run. The ratio shows what the program adds on top of the round trips.
// Beside each, the same operation under the soak's fault plan (requests
// lost 5 %, replies dropped 5 %, duplicated 5 %, late and malformed 1 %):
// its median time and how many runs ended in an error. Last, the time of a
// read whose first reply, or first request, was lost on purpose.
// Save configuration is timed twice: saving a switch that did not change
// since the save before (the file is already on the disk as the save would
// write it, so nothing is written), and saving a switch that changed before
// each run (every run replaces the file and waits twice for the disk: for
// the new file's bytes, then for the rename).
// Run on the test bench: scripts/bench.sh.
#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/switch/KelvLibrary.h"
#include "core/config/PortConfig.h"
#include "core/status/PortStatusRows.h"
#include "core/base/ProgramState.h"
#include "core/files/IniFile.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchAccess.h"
#include "core/switch/WriteConfirmation.h"

#include "BenchStart.h"
#include "BenchTiming.h"
#include "program/CountingLibrary.h"
#include "program/ProgramOnBench.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kSingleReads = 1000;
constexpr int kRuns = 30;
constexpr int kLossyRuns = 15;
constexpr int kLostFirstReads = 40;
constexpr int kRereads = 5;
// Plain storage registers of the VLAN table, a fresh one for each read that
// loses its first frame: the library holds back the next read of a register
// whose reply may still come, and that wait is measured apart.
constexpr int kFreshRegisterBase = 0x031D;
// The VLAN ID of the last VLAN table entry, which the save reads.
constexpr int kChangingRegister = 0x037C;

// The soak's fault plan (scripts/soak.sh).
const std::pair<const char *, const char *> kFaultPlan[] = {
    {kelvsim::fault::DropRequest, "5"}, {kelvsim::fault::Drop, "5"},      {kelvsim::fault::Duplicate, "5"},
    {kelvsim::fault::Late, "1"},        {kelvsim::fault::Malformed, "1"},
};

using kelvtest::median;
using kelvtest::msSince;
using Timing = kelvtest::RunTiming;

void print(const char *what, const Timing &timing, const Timing &lossy, double singleP50Ms) {
    const double floor = double(timing.reads) * singleP50Ms;
    std::printf("%-34s %8.2f ms   %3ld reads x p50 = %8.2f ms   ratio %5.2f (target <= 1.50)   failures %d   |   "
                "under faults %8.2f ms   failures %2d of %d\n",
                what, timing.ms, timing.reads, floor, floor > 0 ? timing.ms / floor : 0.0, timing.failures, lossy.ms,
                lossy.failures, kLossyRuns);
}

// Like kelvtest::timeRuns, with `prepare` run untimed before each run.
Timing timeRunsAfter(const std::function<void()> &prepare, const std::function<bool()> &run, int runs,
                     const kelvtest::CountingLibrary &counting) {
    Timing timing;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const Timing one = kelvtest::timeRuns(run, 1, counting);
        times.push_back(one.ms);
        timing.reads = one.reads;
        timing.failures += one.failures;
    }
    timing.ms = median(std::move(times));
    return timing;
}

// Median time of a read whose first reply (or request) the simulator loses
// on purpose (`oneShot`, the fault that loses the next one), each of a
// register from `firstRegister` on not read before; with `timeNextRead`,
// the time of the read of the same register that follows it at once.
Timing lostFirstRead(kelvsim::SimControl &sim, const kelvsim::MacAddress &mac, SwitchRegisters &registers,
                     const char *oneShot, int firstRegister, int reads, bool timeNextRead = false) {
    std::vector<double> times;
    Timing timing;
    for (int i = 0; i < reads; ++i) {
        const int reg = firstRegister + i;
        sim.setFault(mac, oneShot, "1");
        auto start = Steady::now();
        bool ok = registers.read(reg).ok();
        if (timeNextRead) {
            start = Steady::now();
            ok = registers.read(reg).ok() && ok;
        }
        times.push_back(msSince(start));
        if (!ok)
            ++timing.failures;
    }
    timing.ms = median(std::move(times));
    sim.setFault(mac, oneShot, "0");
    return timing;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // A 26-port switch: the longest refreshes.
    const auto bench = kelvtest::findBench(
        "kelvPageBench", [](const kelvsim::SimSwitchInfo &s) { return s.ports == 26; }, "26-port switch");
    if (!bench)
        return kelvtest::BenchNotUsable;
    const char *adapter = bench->adapterName.c_str();
    const kelvsim::SimSwitchInfo *target = &bench->target;
    // Writes confirmed, as kelvLib's own registers.
    kelvtest::CountingLibrary counting(kelvtest::CountingLibrary::Writes::Confirmed);
    if (!kelvtest::startProgram("kelvPageBench", counting, *bench))
        return 1;
    const SwitchIdentity identity = kelvtest::identityOf(*target);
    const MacAddress &mac = identity.mac;
    QTemporaryDir workingDirectory;
    AppPaths::setWorkingDirectory(workingDirectory.path());
    const auto registers = counting.registers(identity);
    const PortLayout layout = activeSwitch().layout();
    const int ports = layout.portCount;
    const int variant = layout.variant;

    // The single read: the floor of every page operation.
    const kelvtest::Samples single =
        kelvtest::timeEach(kSingleReads, [&](int) { return registers->read(PortLayout::Register).ok(); });
    const double p50 = single.median();
    const int singleFailures = single.failures;

    const std::function<bool()> portConfigRefresh = [&] {
        PortRates rates;
        return !readPortConfigRows(*registers, ports, variant, rates).error;
    };
    const std::function<bool()> portStatusRefresh = [&] { return readPortStatusRows(*registers, ports, variant).ok(); };
    const QString configPath = ConfigFiles::activeSwitchConfigPath();
    const std::function<bool()> saveConfig = [&] {
        return ConfigFiles::saveSwitchConfig(*counting.registers(identity), configPath).problem.isEmpty();
    };
    const auto timeRuns = [&](const std::function<bool()> &run, int runs = kRuns) {
        return kelvtest::timeRuns(run, runs, counting);
    };
    const Timing portConfig = timeRuns(portConfigRefresh);
    const Timing portStatus = timeRuns(portStatusRefresh);
    const Timing save = timeRuns(saveConfig);
    // A switch that changed since the save before: the VLAN ID of the last
    // entry (beyond the registers the lost reads below use) flips before
    // each run and is put back after the last.
    const RegisterValue lastVlanId = registers->read(kChangingRegister);
    int flips = 0;
    const Timing changedSave = timeRunsAfter(
        [&] { (void)registers->write(kChangingRegister, lastVlanId.ok() ? *lastVlanId ^ (++flips & 1) : ++flips); },
        saveConfig, kRuns, counting);
    if (lastVlanId)
        (void)registers->write(kChangingRegister, *lastVlanId);
    // What the save's file write costs on this disk: one durable rewrite of
    // the saved file (temporary file, sync, rename, folder sync).
    const QString savedFile = ConfigFiles::activeSwitchConfigPath();
    int rewriteCount = 0;
    const Timing rewrite = timeRuns([&] {
        return IniFile(savedFile).writeString(QStringLiteral("Bench"), QStringLiteral("rewrite"),
                                              QString::number(++rewriteCount));
    });

    kelvsim::SimControl sim = kelvsim::SimControl::fromEnvironment();
    for (const auto &[name, value] : kFaultPlan)
        sim.setFault(target->mac, name, value);
    const Timing lossyPortConfig = timeRuns(portConfigRefresh, kLossyRuns);
    const Timing lossyPortStatus = timeRuns(portStatusRefresh, kLossyRuns);
    const Timing lossySave = timeRuns(saveConfig, kLossyRuns);
    for (const auto &[name, value] : kFaultPlan)
        sim.setFault(target->mac, name, "0");

    const Timing lostReply =
        lostFirstRead(sim, target->mac, *registers, kelvsim::fault::DropNextReply, kFreshRegisterBase, kLostFirstReads);
    const Timing lostRequest = lostFirstRead(sim, target->mac, *registers, kelvsim::fault::DropNextRequest,
                                             kFreshRegisterBase + kLostFirstReads, kLostFirstReads);
    const Timing reread = lostFirstRead(sim, target->mac, *registers, kelvsim::fault::DropNextReply,
                                        kFreshRegisterBase + 2 * kLostFirstReads, kRereads, true);

    std::printf("kelvPageBench on %s: switch %s, %d ports, %d runs each\n\n", adapter,
                mac.text().toLocal8Bit().constData(), ports, kRuns);
    std::printf("single read (0x0206), p50 %.3f ms over %d reads, failures %d\n\n", p50, kSingleReads, singleFailures);
    std::printf("under faults: the soak's plan (requests lost 5 %%, replies dropped 5 %%, duplicated 5 %%, late and "
                "malformed 1 %%), %d runs back to back: a run that re-reads a register whose reply was lost in the "
                "run before waits until that reply can no longer come\n",
                kLossyRuns);
    print("Port Configuration refresh", portConfig, lossyPortConfig, p50);
    print("Port Status refresh", portStatus, lossyPortStatus, p50);
    print("Save configuration (sections built)", save, lossySave, p50);
    const double saveReads = double(save.reads) * p50;
    std::printf("\nSave configuration beside its reads: %8.2f ms   reads alone %ld x p50 = %8.2f ms   ratio %5.2f "
                "(target <= 1.30)   switch unchanged since the save before\n",
                save.ms, save.reads, saveReads, saveReads > 0 ? save.ms / saveReads : 0.0);
    const double changedSaveReads = double(changedSave.reads) * p50;
    std::printf("Save configuration beside its reads, switch changed: %8.2f ms   reads alone %ld x p50 = %8.2f ms   "
                "ratio %5.2f (target <= 1.30)   the switch changed before each save, failures %d; one durable "
                "rewrite of its file %6.2f ms\n",
                changedSave.ms, changedSave.reads, changedSaveReads,
                changedSaveReads > 0 ? changedSave.ms / changedSaveReads : 0.0, changedSave.failures, rewrite.ms);
    std::printf("\nread that lost its first reply:   median %8.2f ms over %d reads (target < 500 ms), failures %d\n",
                lostReply.ms, kLostFirstReads, lostReply.failures);
    std::printf("read that lost its first request: median %8.2f ms over %d reads (target < 500 ms), failures %d\n",
                lostRequest.ms, kLostFirstReads, lostRequest.failures);
    std::printf("the next read of that register:   median %8.2f ms over %d reads (it waits until the lost reply "
                "can no longer come), failures %d\n",
                reread.ms, kRereads, reread.failures);
    return 0;
}
