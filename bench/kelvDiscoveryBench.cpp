// The Overview's discovery pass and topology refill at scale, through the
// program's core over the real library against kelvSim (profile `scale`:
// 128 switches, 512 links), next to the single-read p50 of the same run:
// once with the rows going nowhere (the core alone) and once into the
// Overview's lists on the offscreen platform; last the Overview and Topology
// Map pages themselves, wired as the main window wires them: their program
// time per switch (the pass's wall time less its reads at the single-read
// p50) on the first pass and on Update.
// Run on the test bench: scripts/bench.sh.
#include "core/program/DiscoveryPass.h"
#include "core/switch/KelvLibrary.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "pages/propStatus_Overview1.h"
#include "pages/propStatus_TopologyMap.h"

#include "BenchAdapter.h"

#include <kelvLib.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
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

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool discoverAll() {
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < end) {
        packetConstructorHello(kKey);
        for (int i = 0; i < 25; ++i) {
            int count = 0;
            switchDatabaseGetTotalNumber(&count);
            if (count >= kSwitches)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return false;
}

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

// The pass reads the system register and the port layout of each switch.
constexpr int kReadsPerSwitch = 2;

// Runs `start` and waits (at most 30 s) for the Overview's pass to end, then
// lets the lists and the map paint. Milliseconds in all.
double timePagePass(CpropStatus_Overview1 &overview, const std::function<void()> &start) {
    QEventLoop loop;
    const QMetaObject::Connection done =
        QObject::connect(&overview, &CpropStatus_Overview1::discoveryPassFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    const auto begin = Clock::now();
    start();
    loop.exec();
    QApplication::processEvents(); // the lists and the map paint
    const double ms = msSince(begin);
    QObject::disconnect(done);
    return ms;
}

void printProgramTime(const char *what, double ms, double p50us) {
    const double readsMs = kSwitches * kReadsPerSwitch * p50us / 1000;
    std::printf("%-44s %7.3f ms per switch   (%d switches, pass %.2f ms, %d reads x p50 %.2f ms)\n", what,
                (ms - readsMs) / kSwitches, kSwitches, ms, kSwitches * kReadsPerSwitch, readsMs);
}

// The Overview and the Topology Map on screen side by side, the map redrawn
// after each pass as the main window has it; a fresh settings file, so the
// first pass names and lists every switch as a program's first start does.
void timePages(double p50us) {
    QTemporaryDir fresh;
    AppPaths::setWorkingDirectory(fresh.path());
    FirstDiscoveryPassDone = false;
    CpropStatus_Overview1 overview;
    CpropStatus_TopologyMap map;
    map.setDiscoveryRequest([&] { overview.refresh(); });
    QObject::connect(&overview, &CpropStatus_Overview1::discoveryPassFinished, &map, &CpropStatus_TopologyMap::redraw);
    overview.resize(900, 700);
    map.resize(900, 700);
    map.show();
    QApplication::processEvents();
    const double first = timePagePass(overview, [&] { overview.show(); }); // showing it runs the first pass
    std::vector<double> updates;
    for (int i = 0; i < kRepeats; ++i)
        updates.push_back(timePagePass(overview, [&] { overview.refresh(); }));
    printProgramTime("program time, Overview + map, first pass", first, p50us);
    printProgramTime("program time, Overview + map, Update", median(updates), p50us);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int index = benchAdapterIndex("kelvDiscoveryBench");
    if (index < 0)
        return 1;
    helloGeneratorSetHelloInterval(100);
    if (setAdapter(index) != 0 || !discoverAll()) {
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
    timePages(p50);
    std::printf("target: program time <= 0.100 ms per switch, first pass and Update\n");
    return 0;
}
