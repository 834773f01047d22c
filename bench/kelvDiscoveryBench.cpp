// The Overview's discovery pass and topology refill at scale, through the
// program's core over the real library against kelvSim (profile `scale`:
// 128 switches, 512 links), next to the single-read p50 of the same run:
// once with the rows going nowhere (the core alone) and once into the
// Overview's lists on the offscreen platform; last the Overview and Topology
// Map pages themselves, wired as the main window wires them: their program
// time per switch (the pass's wall time less its reads at the single-read
// p50) on the first pass and on Update, and beside them the part of the
// first pass that no network size changes (showing the page's controls) and
// what painting the whole map costs. With --as-tabs the two pages are
// timed as the main window shows them instead: tabs of one group, one of
// them on screen at a time.
// Run on the test bench: scripts/bench.sh.
#include "core/program/DiscoveryPass.h"
#include "core/switch/KelvLibrary.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/files/SwitchList.h"
#include "pages/propStatus_Overview1.h"
#include "pages/propStatus_TopologyMap.h"
#include "widgets/TopologyView.h"

#include "BenchAdapter.h"
#include "BenchTiming.h"
#include "LibraryDatabases.h"

#include <kelvLib.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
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

// The pass reads the system register and the port layout of each switch.
constexpr int kReadsPerSwitch = 2;

// CPU time of this process (every thread, the library's too; not the simulator's).
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A pass's wall time and this process's CPU time, in milliseconds.
struct PassTime {
    double wall = 0;
    double cpu = 0;
};

// Runs `start` and waits (at most 30 s) for the Overview's pass to end, then
// lets the lists and the map paint.
PassTime timePagePass(CpropStatus_Overview1 &overview, const std::function<void()> &start) {
    QEventLoop loop;
    const QMetaObject::Connection done =
        QObject::connect(&overview, &CpropStatus_Overview1::discoveryPassFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    const auto begin = Clock::now();
    const double cpuBefore = processCpuMs();
    start();
    loop.exec();
    QApplication::processEvents(); // the lists and the map paint
    const PassTime time{msSince(begin), processCpuMs() - cpuBefore};
    QObject::disconnect(done);
    return time;
}

// The median of several Updates (the Overview's refresh) in a row.
PassTime timeUpdates(CpropStatus_Overview1 &overview) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < kRepeats; ++i) {
        const PassTime update = timePagePass(overview, [&] { overview.refresh(); });
        wall.push_back(update.wall);
        cpu.push_back(update.cpu);
    }
    return {median(wall), median(cpu)};
}

// The program time: the pass's wall time less its reads at the single-read
// p50; beside it this process's CPU time, which leaves out the simulator
// sharing the CPU.
void printProgramTime(const char *what, const PassTime &time, double p50us) {
    const double readsMs = kSwitches * kReadsPerSwitch * p50us / 1000;
    std::printf("%-44s %7.3f ms per switch   (%d switches, pass %.2f ms, %d reads x p50 %.2f ms; "
                "CPU of this process %.3f ms per switch)\n",
                what, (time.wall - readsMs) / kSwitches, kSwitches, time.wall, kSwitches * kReadsPerSwitch, readsMs,
                time.cpu / kSwitches);
}

// What the first pass's one rewrite of the settings file costs alone: every
// switch appended to the switch list and named, into an empty file.
double firstPassSettingsRewriteMs() {
    QTemporaryDir fresh;
    AppPaths::setWorkingDirectory(fresh.path());
    const IniFile settings = settingsFile();
    QStringList macs;
    QList<IniFile::Entry> names;
    for (const DiscoveredSwitch &found : switchLibrary().switches()) {
        macs.append(found.mac.text());
        names.append({Ini::System, macs.last(), generatedSwitchName(int(macs.size()))});
    }
    const QList<IniFile::Entry> additions = SwitchList::appendMissingEntries(settings.snapshot(), macs) + names;
    const auto start = Clock::now();
    settings.writeStrings(additions);
    return msSince(start);
}

// What showing the Overview costs whatever the network: a window of its
// controls (its two lists with their headers, labels and buttons), without
// rows, shown and painted once. Measured after the first pass, on warm
// caches, so it is the least part of the first pass that is fixed.
double showingAnEmptyPageMs() {
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    layout->addWidget(new QLabel(QStringLiteral("Discovered device information: "), &page));
    for (const QStringList &headers :
         {QStringList{"Name", "MAC Address", "Chip", "Vendor", "System Info", "Last seen"},
          QStringList{"Down Link MAC", "Down Link Port", " ", "Up Link Address", "Up Link Port"}}) {
        auto *list = new QTreeWidget(&page);
        list->setRootIsDecorated(false);
        list->setHeaderLabels(headers);
        layout->addWidget(list, 1);
    }
    layout->addWidget(new QLabel(QStringLiteral("Network topology link vector:"), &page));
    layout->addWidget(new QPushButton(QStringLiteral("Update"), &page));
    layout->addWidget(new QPushButton(QStringLiteral("Edit Switch database"), &page));
    page.resize(900, 700);
    const auto start = Clock::now();
    page.show();
    QApplication::processEvents();
    return msSince(start);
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
    // As the main window wires it, with the map's redraw (its scene, not
    // yet its paint) timed on the way.
    std::vector<double> redrawMs;
    QObject::connect(&overview, &CpropStatus_Overview1::discoveryPassFinished, &map, [&] {
        const auto redrawStart = std::chrono::steady_clock::now(); // not the program's ::Clock the pages bring
        map.redraw();
        redrawMs.push_back(msSince(redrawStart));
    });
    overview.resize(900, 700);
    map.resize(900, 700);
    map.show();
    QApplication::processEvents();
    const PassTime first = timePagePass(overview, [&] { overview.show(); }); // showing it runs the first pass
    const PassTime update = timeUpdates(overview);
    printProgramTime("program time, Overview + map, first pass", first, p50us);
    const double rewrite = firstPassSettingsRewriteMs();
    std::printf("%-44s %7.3f ms per switch   (its settings rewrite alone, %.2f ms)\n",
                "  of which the settings rewrite", rewrite / kSwitches, rewrite);
    printProgramTime("program time, Overview + map, Update", update, p50us);
    if (!redrawMs.empty())
        std::printf("%-44s %7.3f ms per switch   (the map's scene brought up to the pass, %.2f ms)\n",
                    "  of the first pass, the map's redraw", redrawMs.front() / kSwitches, redrawMs.front());
    // The largest part of the first pass's drawing, alone: the whole map
    // painted once more (its texts' glyphs already in the caches).
    const auto paintStart = std::chrono::steady_clock::now(); // not the program's ::Clock the pages bring
    map.view()->viewport()->repaint();
    const double mapPaint = msSince(paintStart);
    std::printf("%-44s %7.3f ms per switch   (the whole map painted once more, %.2f ms)\n",
                "  of the first pass, the map's painting about", mapPaint / kSwitches, mapPaint);
    const double fixed = showingAnEmptyPageMs();
    std::printf("%-44s %7.3f ms per switch   (showing and first painting a window of the Overview's "
                "controls without rows, %.2f ms)\n",
                "  of the first pass, a fixed part at least", fixed / kSwitches, fixed);
    // The first pass's work without the page's first showing: an Update on
    // an empty settings file names and lists every switch again, so every
    // row and every box changes.
    QTemporaryDir again;
    AppPaths::setWorkingDirectory(again.path());
    printProgramTime("program time, Update renaming every switch", timePagePass(overview, [&] { overview.refresh(); }),
                     p50us);
}

// As the main window shows them: the Overview and the map are two tabs of
// the Status group, so only the current one is on screen. The first pass
// runs with the Overview shown, as at a program's start; the Updates with
// either tab current.
void timeTabbedPages(double p50us) {
    QTemporaryDir fresh;
    AppPaths::setWorkingDirectory(fresh.path());
    FirstDiscoveryPassDone = false;
    QTabWidget status;
    auto *overview = new CpropStatus_Overview1;
    auto *map = new CpropStatus_TopologyMap;
    map->setDiscoveryRequest([overview] { overview->refresh(); });
    QObject::connect(overview, &CpropStatus_Overview1::discoveryPassFinished, map, &CpropStatus_TopologyMap::redraw);
    status.addTab(overview, QStringLiteral("Overview"));
    status.addTab(map, QStringLiteral("Topology Map"));
    status.resize(900, 700);
    const PassTime first = timePagePass(*overview, [&] { status.show(); }); // showing it runs the first pass
    const PassTime onOverview = timeUpdates(*overview);
    status.setCurrentWidget(map);
    QApplication::processEvents(); // the map comes on screen
    const PassTime onMap = timeUpdates(*overview);
    printProgramTime("program time, Overview tab, first pass", first, p50us);
    printProgramTime("program time, Overview tab, Update", onOverview, p50us);
    printProgramTime("program time, Topology Map tab, Update", onMap, p50us);
}

} // namespace

// With --as-tabs the pages are timed as the main window shows them, one tab
// on screen at a time; else side by side, both on screen.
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
        const auto start = std::chrono::steady_clock::now(); // not the program's ::Clock the pages bring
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
    // Closed before the pages are timed: a first start has no such windows
    // to repaint when the page's window becomes the active one.
    devices.close();
    topology.close();
    std::printf("targets: pass per switch <= 3 x single read; whole pass with its list update <= 50 ms\n");
    if (argc > 1 && std::string(argv[1]) == "--as-tabs")
        timeTabbedPages(p50);
    else
        timePages(p50);
    std::printf("target: program time <= 0.100 ms per switch, first pass and Update\n");
    return 0;
}
