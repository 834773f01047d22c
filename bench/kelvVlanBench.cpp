// What the VLAN table costs over the real library against kelvSim: the list
// refresh and Save Vlan of two port-based VLANs sharing a port (ports 1-12
// and 12-24, one overlap entry), each next to its reads and writes times the
// single read and single write p50 of the same run. The ratio shows what the
// program adds on top of the round trips.
// Run on the test bench: scripts/bench.sh.
#include "core/base/ProgramState.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/KelvLibrary.h"
#include "core/switch/SwitchAccess.h"
#include "core/vlan/SaveVlan.h"
#include "core/vlan/VlanTable.h"

#include "BenchAdapter.h"
#include "SimControl.h"
#include "kelvLib.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kSingleOperations = 1000;
constexpr int kRuns = 30;
constexpr int kScratchRegister = 0x030B; // the VLAN control register: no run reads it

std::atomic<long> g_reads{0};
std::atomic<long> g_writes{0};

// The library's registers, counting what goes out.
class CountingRegisters : public LibraryRegisters {
public:
    using LibraryRegisters::LibraryRegisters;
    RegisterValue read(int reg) override {
        ++g_reads;
        return LibraryRegisters::read(reg);
    }
    RegisterStatus write(int reg, int value) override {
        ++g_writes;
        return LibraryRegisters::write(reg, value);
    }
};

class CountingLibrary : public KelvLibrary {
public:
    std::unique_ptr<SwitchRegisters> registers(const SwitchIdentity &identity) override {
        return std::make_unique<CountingRegisters>(identity);
    }
};

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Timing {
    double ms = 0;
    long reads = 0;
    long writes = 0;
    int failures = 0;
};

// Median time of `run`, with the reads and writes of its last run.
Timing timeRuns(const std::function<bool()> &run) {
    std::vector<double> times;
    Timing timing;
    for (int i = 0; i < kRuns; ++i) {
        const long reads = g_reads.load();
        const long writes = g_writes.load();
        const auto start = Steady::now();
        const bool ok = run();
        times.push_back(msSince(start));
        timing.reads = g_reads.load() - reads;
        timing.writes = g_writes.load() - writes;
        if (!ok)
            ++timing.failures;
    }
    timing.ms = median(std::move(times));
    return timing;
}

// Median time of one operation over kSingleOperations, and its failures.
std::pair<double, int> singleP50(const std::function<bool()> &operation) {
    std::vector<double> times;
    int failures = 0;
    for (int i = 0; i < kSingleOperations; ++i) {
        const auto start = Steady::now();
        if (operation())
            times.push_back(msSince(start));
        else
            ++failures;
    }
    return {median(std::move(times)), failures};
}

void print(const char *what, const Timing &timing, double readP50, double writeP50) {
    const double floor = double(timing.reads) * readP50 + double(timing.writes) * writeP50;
    std::printf("%-22s %8.2f ms   %3ld reads x p50 + %3ld writes x p50 = %8.2f ms   ratio %5.2f (target <= 1.50)"
                "   failures %d\n",
                what, timing.ms, timing.reads, timing.writes, floor, floor > 0 ? timing.ms / floor : 0.0,
                timing.failures);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int index = benchAdapterIndex("kelvVlanBench");
    if (index < 0)
        return 2;
    const char *adapter = getAdapterName(index);
    std::optional<kelvsim::SimControl> sim;
    std::vector<kelvsim::SimSwitchInfo> switches;
    try {
        sim.emplace(kelvsim::SimControl::fromEnvironment());
        switches = sim->switches();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kelvVlanBench: simulator not reachable: %s\n", e.what());
        return 2;
    }
    // A 26-port switch with its own controller: its table is never set up by a refresh.
    const auto target =
        std::find_if(switches.begin(), switches.end(), [](const auto &s) { return s.ports == 26 && s.controller; });
    if (target == switches.end()) {
        std::fprintf(stderr, "kelvVlanBench: the profile has no 26-port switch with a controller\n");
        return 2;
    }

    helloGeneratorSetHelloInterval(100);
    if (setAdapter(index) != 0) {
        std::fprintf(stderr, "kelvVlanBench: setAdapter failed\n");
        return 1;
    }
    int known = 0;
    for (int attempt = 0; attempt < 100 && known < int(switches.size()); ++attempt) {
        packetConstructorHello(target->key);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        switchDatabaseGetTotalNumber(&known);
    }
    if (known == 0) {
        std::fprintf(stderr, "kelvVlanBench: no switch discovered\n");
        return 1;
    }

    // The table: entry 1 = ports 1-12, entry 2 = ports 12-24, no boundary.
    for (std::uint16_t reg = 0x030C; reg <= 0x037C; ++reg)
        sim->pokeRegister(target->mac, reg, 0);
    sim->pokeRegister(target->mac, 0x031D + 3, 0x0FFF);
    sim->pokeRegister(target->mac, 0x031D + 6, 0xF800);
    sim->pokeRegister(target->mac, 0x031E + 6, 0x00FF);

    CountingLibrary counting;
    setSwitchLibrary(&counting);
    MacAddress mac;
    std::copy(target->mac.begin(), target->mac.end(), mac.bytes.begin());
    activeSwitch().setIdentity(mac, target->key);
    DiscoveredSwitchCount = known;
    if (!ReadPortMapVariant()) {
        std::fprintf(stderr, "kelvVlanBench: the switch does not answer\n");
        return 1;
    }
    const auto registers = activeSwitchRegisters();

    const auto [readP50, readFailures] = singleP50([&] { return registers->read(PortLayout::Register).ok(); });
    const auto [writeP50, writeFailures] = singleP50([&] { return registers->write(kScratchRegister, 0).ok(); });
    // Save Vlan first: the refresh then lists the entries up to the boundary it set.
    const Timing save = timeRuns([&] {
        const RegisterResult<SaveVlanPlan> saved = saveVlan(*registers);
        return saved.ok() && !saved->refused();
    });
    const std::atomic<bool> noStop{false};
    const Timing refresh = timeRuns([&] {
        const VlanListReading reading = readVlanList(*registers, noStop);
        return reading.ok() && reading.value.size() == 2;
    });

    std::printf("kelvVlanBench on %s: switch %s, %d runs each\n\n", adapter, mac.text().toLocal8Bit().constData(),
                kRuns);
    std::printf("single read (0x0206), p50 %.3f ms over %d reads, failures %d\n", readP50, kSingleOperations,
                readFailures);
    std::printf("single write (0x%04X), p50 %.3f ms over %d writes, failures %d\n\n", kScratchRegister, writeP50,
                kSingleOperations, writeFailures);
    print("VLAN list refresh", refresh, readP50, writeP50);
    print("Save Vlan", save, readP50, writeP50);
    return 0;
}
