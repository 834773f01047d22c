// The Overview's discovery pass and topology refill at scale, through the
// program's core over the real library against kelvSim (profile `scale`:
// 128 switches, 512 links), next to the single-read p50 of the same run:
// once with the rows going nowhere (the core alone) and once into the
// Overview's lists on the offscreen platform.
// Run on the test bench: scripts/bench.sh.
#include "core/program/DiscoveryPass.h"
#include "core/switch/KelvLibrary.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"

#include "BenchAdapter.h"
#include "BenchTiming.h"
#include "LibraryDatabases.h"

#include <kelvLib.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKey = 0x1234;
constexpr int kSwitches = 128;
constexpr int kRepeats = 7;

using kelvtest::median;
using kelvtest::msSince;

double singleReadP50us() {
    const DiscoveredSwitch first = switchLibrary().switches().front();
    LibraryRegisters registers({first.mac, kKey});
    std::vector<double> micros;
    for (int i = 0; i < 500; ++i) {
        const auto start = Clock::now();
        if (registers.read(0x0206))
            micros.push_back(msSince(start) * 1000.0);
    }
    return micros.empty() ? 0 : median(micros);
}

// Milliseconds of each pass with the given hooks; the first pass (which
// names and lists every switch in the settings file) separately.
std::pair<double, double> timePasses(const DiscoveryPassHooks &hooks, const std::function<void()> &afterEach) {
    std::vector<double> ms;
    double first = 0;
    for (int i = 0; i <= kRepeats; ++i) {
        std::atomic<bool> stop{false};
        const auto start = Clock::now();
        runDiscoveryPass(hooks, stop);
        afterEach();
        (i == 0 ? first : ms.emplace_back()) = msSince(start);
    }
    return {first, median(ms)};
}

void print(const char *what, double ms, double perSwitchUs, double p50us) {
    std::printf("%-44s %8.2f ms   %7.1f us per switch   %5.2f x single read\n", what, ms, perSwitchUs,
                p50us > 0 ? perSwitchUs / p50us : 0.0);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int index = kelvtest::benchAdapterIndex("kelvDiscoveryBench");
    if (index < 0)
        return kelvtest::BenchNotUsable;
    helloGeneratorSetHelloInterval(100);
    if (setAdapter(index) != 0 || !kelvtest::helloUntilKnown(kSwitches, kKey)) {
        std::fprintf(stderr, "kelvDiscoveryBench: the %d simulated switches were not discovered\n", kSwitches);
        return 1;
    }

    QTemporaryDir work;
    AppPaths::setWorkingDirectory(work.path());
    setDefaultAuthKey(kKey);
    ResetEventMode = 1; // acknowledge resets silently, as an unattended run would

    const double p50 = singleReadP50us();
    std::printf("single register read p50: %.1f us\n", p50);

    DiscoveryPassHooks quiet;
    quiet.clear = [] {};
    quiet.addRows = [](const QList<DeviceRow> &) {};
    const auto [firstCore, core] = timePasses(quiet, [] {});
    print("pass, core only, first (names written)", firstCore, firstCore * 1000 / kSwitches, p50);
    print("pass, core only", core, core * 1000 / kSwitches, p50);

    std::vector<double> topologyMs;
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = Clock::now();
        const QList<QStringList> rows = readTopologyRows();
        topologyMs.push_back(msSince(start));
        if (i == 0)
            std::printf("topology rows: %lld\n", static_cast<long long>(rows.size()));
    }
    std::printf("%-44s %8.2f ms\n", "topology rows, core only", median(topologyMs));

    QTreeWidget devices, topology;
    devices.setColumnCount(DeviceColumnCount);
    topology.setColumnCount(5);
    devices.show();
    topology.show();
    DiscoveryPassHooks listed;
    listed.clear = [&] { devices.clear(); };
    listed.addRows = [&](const QList<DeviceRow> &rows) {
        QList<QTreeWidgetItem *> items;
        for (const DeviceRow &row : rows)
            items.append(new QTreeWidgetItem(row));
        devices.addTopLevelItems(items);
    };
    const auto [firstListed, withList] = timePasses(listed, [&] {
        QList<QTreeWidgetItem *> items;
        for (const QStringList &row : readTopologyRows())
            items.append(new QTreeWidgetItem(row));
        topology.clear();
        topology.addTopLevelItems(items);
        QApplication::processEvents(); // the lists lay out and paint
    });
    (void)firstListed;
    print("pass + both lists filled and painted", withList, withList * 1000 / kSwitches, p50);
    std::printf("targets: pass per switch <= 3 x single read; whole pass with its list update <= 50 ms\n");
    return 0;
}
