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

#include "BenchStart.h"
#include "BenchTiming.h"
#include "program/CountingLibrary.h"
#include "program/ProgramOnBench.h"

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

using Timing = kelvtest::RunTiming;

// Median time of one operation over kSingleOperations, and its failures.
std::pair<double, int> singleP50(const std::function<bool()> &operation) {
    const kelvtest::Samples samples = kelvtest::timeEach(kSingleOperations, [&](int) { return operation(); });
    return {samples.median(), samples.failures};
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
    // A 26-port switch with its own controller: its table is never set up by a refresh.
    const auto bench = kelvtest::findBench(
        "kelvVlanBench", [](const kelvsim::SimSwitchInfo &s) { return s.ports == 26 && s.controller; },
        "26-port switch with a controller");
    if (!bench)
        return kelvtest::BenchNotUsable;
    const char *adapter = bench->adapterName.c_str();
    const kelvsim::SimSwitchInfo *target = &bench->target;
    std::optional<kelvsim::SimControl> sim;
    try {
        sim.emplace(kelvsim::SimControl::fromEnvironment());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kelvVlanBench: simulator not reachable: %s\n", e.what());
        return kelvtest::BenchNotUsable;
    }

    // The table: entry 1 = ports 1-12, entry 2 = ports 12-24, no boundary.
    for (std::uint16_t reg = 0x030C; reg <= 0x037C; ++reg)
        sim->pokeRegister(target->mac, reg, 0);
    sim->pokeRegister(target->mac, 0x031D + 3, 0x0FFF);
    sim->pokeRegister(target->mac, 0x031D + 6, 0xF800);
    sim->pokeRegister(target->mac, 0x031E + 6, 0x00FF);

    // Each write one frame: the writes counted are Save Vlan's own.
    kelvtest::CountingLibrary counting(kelvtest::CountingLibrary::Writes::Sent);
    if (!kelvtest::startProgram("kelvVlanBench", counting, *bench))
        return 1;
    const SwitchIdentity identity = kelvtest::identityOf(*target);
    const MacAddress &mac = identity.mac;
    const auto registers = counting.registers(identity);

    const auto [readP50, readFailures] = singleP50([&] { return registers->read(PortLayout::Register).ok(); });
    const auto [writeP50, writeFailures] = singleP50([&] { return registers->write(kScratchRegister, 0).ok(); });
    // Save Vlan first: the refresh then lists the entries up to the boundary it set.
    const auto timeRuns = [&](const std::function<bool()> &run) { return kelvtest::timeRuns(run, kRuns, counting); };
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
