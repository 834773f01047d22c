// What a page costs over the real library against kelvSim: the Port
// Configuration refresh, the Port Status refresh and Save configuration,
// each next to its number of reads times the single-read p50 of the same
// run. The ratio shows what the program adds on top of the round trips.
// Beside each, the same operation under the soak's fault plan (requests
// lost 5 %, replies dropped 5 %, duplicated 5 %, late and malformed 1 %):
// its median time and how many runs ended in an error. Last, the time of a
// read whose first reply, or first request, was lost on purpose.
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

#include "SimControl.h"
#include "BenchAdapter.h"
#include "kelvLib.h"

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

// The soak's fault plan (scripts/soak.sh).
const std::pair<const char *, const char *> kFaultPlan[] = {
    {kelvsim::fault::DropRequest, "5"}, {kelvsim::fault::Drop, "5"},      {kelvsim::fault::Duplicate, "5"},
    {kelvsim::fault::Late, "1"},        {kelvsim::fault::Malformed, "1"},
};

std::atomic<long> g_reads{0};

// The library's registers, counting the reads that go out.
class CountingRegisters : public LibraryRegisters {
public:
    using LibraryRegisters::LibraryRegisters;
    RegisterValue read(int reg) override {
        ++g_reads;
        return LibraryRegisters::read(reg);
    }
};

// kelvLib, with the registers that count (writes confirmed, as kelvLib's).
class CountingLibrary : public KelvLibrary {
public:
    std::unique_ptr<SwitchRegisters> registers(const SwitchIdentity &identity) override {
        return std::make_unique<ConfirmingRegisters>(std::make_unique<CountingRegisters>(identity));
    }
};

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Median time of `run` and the reads one run issues; failed runs are counted.
struct Timing {
    double ms = 0;
    long reads = 0;
    int failures = 0;
};

Timing timeRuns(const std::function<bool()> &run, int runs = kRuns) {
    std::vector<double> times;
    Timing timing;
    for (int i = 0; i < runs; ++i) {
        const long before = g_reads.load();
        const auto start = Steady::now();
        const bool ok = run();
        times.push_back(msSince(start));
        timing.reads = g_reads.load() - before;
        if (!ok)
            ++timing.failures;
    }
    timing.ms = median(std::move(times));
    return timing;
}

void print(const char *what, const Timing &timing, const Timing &lossy, double singleP50Ms) {
    const double floor = double(timing.reads) * singleP50Ms;
    std::printf("%-34s %8.2f ms   %3ld reads x p50 = %8.2f ms   ratio %5.2f (target <= 1.50)   failures %d   |   "
                "under faults %8.2f ms   failures %2d of %d\n",
                what, timing.ms, timing.reads, floor, floor > 0 ? timing.ms / floor : 0.0, timing.failures, lossy.ms,
                lossy.failures, kLossyRuns);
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
    const int index = benchAdapterIndex("kelvPageBench");
    if (index < 0)
        return 2;
    const char *adapter = getAdapterName(index);
    std::vector<kelvsim::SimSwitchInfo> switches;
    try {
        switches = kelvsim::SimControl::fromEnvironment().switches();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kelvPageBench: simulator not reachable: %s\n", e.what());
        return 2;
    }
    // A 26-port switch: the longest refreshes.
    const auto target = std::find_if(switches.begin(), switches.end(), [](const auto &s) { return s.ports == 26; });
    if (target == switches.end()) {
        std::fprintf(stderr, "kelvPageBench: the profile has no 26-port switch\n");
        return 2;
    }

    helloGeneratorSetHelloInterval(100);
    if (setAdapter(index) != 0) {
        std::fprintf(stderr, "kelvPageBench: setAdapter failed\n");
        return 1;
    }
    int known = 0;
    for (int attempt = 0; attempt < 100 && known < int(switches.size()); ++attempt) {
        packetConstructorHello(target->key);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        switchDatabaseGetTotalNumber(&known);
    }
    if (known == 0) {
        std::fprintf(stderr, "kelvPageBench: no switch discovered\n");
        return 1;
    }

    CountingLibrary counting;
    setSwitchLibrary(&counting);
    MacAddress mac;
    std::copy(target->mac.begin(), target->mac.end(), mac.bytes.begin());
    activeSwitch().setIdentity(mac, target->key);
    DiscoveredSwitchCount = known;
    if (!ReadPortMapVariant()) {
        std::fprintf(stderr, "kelvPageBench: the switch does not answer\n");
        return 1;
    }
    QTemporaryDir workingDirectory;
    AppPaths::setWorkingDirectory(workingDirectory.path());
    const auto registers = activeSwitchRegisters();
    const PortLayout layout = activeSwitch().layout();
    const int ports = layout.portCount;
    const int variant = layout.variant;

    // The single read: the floor of every page operation.
    std::vector<double> single;
    int singleFailures = 0;
    for (int i = 0; i < kSingleReads; ++i) {
        const auto start = Steady::now();
        if (registers->read(PortLayout::Register))
            single.push_back(msSince(start));
        else
            ++singleFailures;
    }
    const double p50 = median(single);

    const std::function<bool()> portConfigRefresh = [&] {
        PortRates rates;
        return !readPortConfigRows(*registers, ports, variant, rates).error;
    };
    const std::function<bool()> portStatusRefresh = [&] { return readPortStatusRows(*registers, ports, variant).ok(); };
    const std::function<bool()> saveConfig = [] { return ConfigFiles::saveActiveSwitchConfig().problem.isEmpty(); };
    const Timing portConfig = timeRuns(portConfigRefresh);
    const Timing portStatus = timeRuns(portStatusRefresh);
    const Timing save = timeRuns(saveConfig);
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
                "(target <= 1.30)   one durable rewrite of its file %6.2f ms\n",
                save.ms, save.reads, saveReads, saveReads > 0 ? save.ms / saveReads : 0.0, rewrite.ms);
    std::printf("\nread that lost its first reply:   median %8.2f ms over %d reads (target < 500 ms), failures %d\n",
                lostReply.ms, kLostFirstReads, lostReply.failures);
    std::printf("read that lost its first request: median %8.2f ms over %d reads (target < 500 ms), failures %d\n",
                lostRequest.ms, kLostFirstReads, lostRequest.failures);
    std::printf("the next read of that register:   median %8.2f ms over %d reads (it waits until the lost reply "
                "can no longer come), failures %d\n",
                reread.ms, kRereads, reread.failures);
    return 0;
}
