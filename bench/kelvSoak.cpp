// A long run of the program's core over the real library against kelvSim
// (profile `scale`, with faults), for ThreadSanitizer and for slow leaks:
// discovery passes over and over, MIB counter polling without pause on two
// switches, the pages' refreshes (Port Status, Port Configuration, Global,
// QoS, Device Features, VLAN table, Fault Information) on every switch in
// turn, and the settings pages' Updates (Port Configuration, Global, QoS,
// Device Features) with random values on random switches, each on its own
// worker thread as the program runs them.
//
// Every value a read returns is checked against what the simulator holds
// (its control socket): configuration registers must equal it, counters
// must lie between the simulator's value just before and just after the
// read and never go backwards. Each page's reading is also built a second
// time from the simulator's registers and must come out the same. A read
// may fail (the faults lose requests, drop and delay replies); it must never
// be wrong. After an Update that reported success the switch must hold every
// value it wrote; one that did not reported an error.
//
// Prints a line per minute, the figures of the run (the share of refreshes
// with true values, wrong values and errors, and of the Updates held,
// failed and reported done but not held) and a verdict; exit status 0 when
// no value was wrong, no write was reported done that the switch does not
// hold and memory did not grow past the warm-up, 1 otherwise, 2 when the
// bench is not usable. Run it through scripts/soak.sh.
#include "core/base/Clock.h"
#include "core/base/ProgramState.h"
#include "core/base/UiThread.h"
#include "core/config/DeviceConfig.h"
#include "core/config/QosConfig.h"
#include "core/config/GlobalConfig.h"
#include "core/config/PortConfig.h"
#include "core/diag/FaultInformation.h"
#include "core/files/Settings.h"
#include "core/program/DiscoveryHello.h"
#include "core/program/DiscoveryPass.h"
#include "core/status/PortCounterPolling.h"
#include "core/status/PortStatusRows.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/KelvLibrary.h"
#include "core/switch/SwitchAccess.h"
#include "core/switch/WriteConfirmation.h"
#include "core/vlan/VlanTable.h"

#include "BenchAdapter.h"
#include "LibraryDatabases.h"
#include "SimControl.h"
#include "kelvLib.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kKey = 0x1234;
constexpr int kPrintedProblems = 40; // the rest are counted only
constexpr int kPageWorkers = 2;
constexpr int kPolledSwitches = 2;
constexpr int kUpdateWorkers = 1;

std::atomic<bool> g_interrupted{false};

struct Tally {
    std::atomic<long> reads{0};
    std::atomic<long> failedReads{0};
    std::atomic<long> wrongValues{0};
    std::atomic<long> discoveryPasses{0};
    std::atomic<long> discoveredSwitches{0}; // of the last pass
    std::atomic<long> silentSwitches{0};     // of the last pass
    std::atomic<long> topologyRows{0};
    std::atomic<long> pollingPasses{0};
    std::atomic<long> refreshes{0};
    std::atomic<long> failedRefreshes{0};
    std::atomic<long> wrongRefreshes{0}; // completed, but with a value the switch did not hold
    std::atomic<long> updates{0};
    std::atomic<long> failedUpdates{0}; // reported an error
    std::atomic<long> unheldUpdates{0}; // reported done, but the switch does not hold a value written
    std::atomic<long> simulatorErrors{0};
};
Tally g_tally;

Steady::time_point g_start;
std::mutex g_printMutex;

void say(const char *format, ...) {
    std::lock_guard lock(g_printMutex);
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

std::string hex(long value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

// Wrong values found on this thread, so a worker can tell whether one of
// its own operations met one.
thread_local long t_wrongValuesHere = 0;

// A wrong value: printed (the first few) and counted.
void wrong(const std::string &what) {
    ++t_wrongValuesHere;
    const long n = ++g_tally.wrongValues;
    if (n <= kPrintedProblems) {
        const double seconds = std::chrono::duration<double>(Steady::now() - g_start).count();
        say("WRONG VALUE at %.1f s: %s\n", seconds, what.c_str());
    }
}

// One control connection per thread, so checks on different workers do not
// wait for each other's replies.
kelvsim::SimControl &sim() {
    thread_local std::unique_ptr<kelvsim::SimControl> control;
    if (!control)
        control = std::make_unique<kelvsim::SimControl>(kelvsim::SimControl::fromEnvironment());
    return *control;
}

kelvsim::MacAddress simMac(const MacAddress &mac) {
    kelvsim::MacAddress out{};
    std::copy(mac.bytes.begin(), mac.bytes.end(), out.begin());
    return out;
}

// What the simulator holds; nothing when it cannot say (counted apart: the
// bench, not the program, failed).
std::optional<std::uint32_t> simRead(const MacAddress &mac, int reg) {
    try {
        return sim().readRegister(simMac(mac), std::uint16_t(reg));
    } catch (const std::exception &e) {
        if (++g_tally.simulatorErrors <= kPrintedProblems)
            say("simulator: read %s %s failed: %s\n", qPrintable(mac.text()), hex(reg).c_str(), e.what());
        return std::nullopt;
    }
}

bool isCounter(int reg) { return reg >= MibCounter::RxCounterBase && reg < MibCounter::ThirdCounterBase + 26; }

// The last reading of every counter, to catch one that goes backwards.
class CounterHistory {
public:
    void check(const MacAddress &mac, int reg, std::uint32_t before, std::uint32_t got, std::uint32_t after) {
        // Counters wrap at 2^32: positions are compared as distances.
        if (std::uint32_t(got - before) > std::uint32_t(after - before))
            wrong("counter " + hex(reg) + " of " + mac.text().toStdString() + " read " + hex(got) +
                  ", the simulator held " + hex(before) + " before the read and " + hex(after) + " after");
        std::lock_guard lock(mutex_);
        const auto key = std::make_pair(mac.bytes, reg);
        const auto last = last_.find(key);
        if (last != last_.end() && std::uint32_t(got - last->second) >= 0x80000000u)
            wrong("counter " + hex(reg) + " of " + mac.text().toStdString() + " went back from " + hex(last->second) +
                  " to " + hex(got));
        last_[key] = got;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::array<unsigned char, 6>, int>, std::uint32_t> last_;
};
CounterHistory g_counters;

// The library's registers, each value read checked against the simulator.
class CheckedRegisters : public LibraryRegisters {
public:
    using LibraryRegisters::LibraryRegisters;
    RegisterValue read(int reg) override {
        ++g_tally.reads;
        std::optional<std::uint32_t> before;
        if (isCounter(reg))
            before = simRead(mac(), reg);
        const RegisterValue got = LibraryRegisters::read(reg);
        if (!got) {
            ++g_tally.failedReads;
            return got;
        }
        const std::optional<std::uint32_t> held = simRead(mac(), reg);
        const std::uint32_t value = std::uint32_t(*got);
        if (held && isCounter(reg)) {
            if (before)
                g_counters.check(mac(), reg, *before, value, *held);
        } else if (held && value != *held) {
            wrong("register " + hex(reg) + " of " + mac().text().toStdString() + " read " + hex(value) +
                  ", the simulator holds " + hex(*held));
        }
        return got;
    }
};

class CheckedLibrary : public KelvLibrary {
public:
    std::unique_ptr<SwitchRegisters> registers(const SwitchIdentity &identity) override {
        return std::make_unique<ConfirmingRegisters>(std::make_unique<CheckedRegisters>(identity));
    }
};

// The registers as the simulator holds them, for the second reading of a
// page. A refresh writes nothing on this profile (every switch has its
// controller), so a write here is a fault of the refresh.
class SimRegisters : public SwitchRegisters {
public:
    using SwitchRegisters::SwitchRegisters;
    RegisterValue read(int reg) override {
        if (const std::optional<std::uint32_t> value = simRead(mac(), reg))
            return int(*value);
        return readError(reg);
    }
    RegisterStatus write(int reg, int value) override {
        wrong("a refresh wrote " + hex(value) + " to register " + hex(reg) + " of " + mac().text().toStdString());
        return writeError(reg, value);
    }
};

// ---- the pages' readings, each as one text (or nothing when a read failed)

using PageText = std::optional<QString>;

QString barJoined(const QStringList &texts) { return texts.join(QLatin1Char('|')); }

PageText portStatusText(SwitchRegisters &registers, const PortLayout &layout) {
    const auto rows = readPortStatusRows(registers, layout.portCount, layout.variant);
    if (!rows)
        return std::nullopt;
    QString text;
    for (const PortStatusRow &row : *rows)
        text += barJoined(row.texts) + QStringLiteral(" %1 %2\n").arg(row.linkedColor).arg(row.trunkColor);
    return text;
}

PageText portConfigText(SwitchRegisters &registers, const PortLayout &layout, PortRates &rates) {
    const PortConfigReading reading = readPortConfigRows(registers, layout.portCount, layout.variant, rates);
    if (!reading.ok())
        return std::nullopt;
    QString text;
    for (const PortConfigRow &row : reading.value)
        text += barJoined(row.texts) + QStringLiteral(" %1 %2\n").arg(row.enabledColor).arg(row.trunkColor);
    for (int port = 0; port < layout.portCount; ++port)
        text +=
            QStringLiteral("rate %1 %2 %3\n").arg(port).arg(rates.RxRate[size_t(port)]).arg(rates.TxRate[size_t(port)]);
    return text;
}

PageText globalText(SwitchRegisters &registers, const PortLayout &) {
    const auto settings = readGlobalSettings(registers);
    if (!settings)
        return std::nullopt;
    return QStringLiteral("%1 %2").arg(settings->backPressure).arg(settings->broadcastStormFilter);
}

PageText qosText(SwitchRegisters &registers, const PortLayout &layout) {
    const auto reading = readQosSettings(registers, layout.variant);
    if (!reading.ok() || !reading.value.control)
        return std::nullopt;
    const QosControl &c = *reading.value.control;
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(c.tosPriority)
        .arg(c.dot1pPriority)
        .arg(c.adaptedFlowControl)
        .arg(c.ratioIndex)
        .arg(reading.value.forcedHigh.chipBits(layout.variant, PortSet::MaxPorts))
        .arg(reading.value.forcedHighRead.chipBits(layout.variant, PortSet::MaxPorts));
}

PageText deviceText(SwitchRegisters &registers, const PortLayout &) {
    const auto reading = DeviceConfig::readFeatures(registers);
    if (!reading.ok() || !reading.value.igmpSnooping || !reading.value.routerPorts)
        return std::nullopt;
    return QStringLiteral("%1 [%2]").arg(*reading.value.igmpSnooping).arg(*reading.value.routerPorts);
}

PageText vlanText(SwitchRegisters &registers, const PortLayout &layout) {
    const std::atomic<bool> noStop{false};
    const VlanListReading reading = readVlanList(registers, noStop);
    if (!reading.ok())
        return std::nullopt;
    QString text;
    for (const VlanEntry &entry : reading.value)
        text += barJoined(vlanRowTexts(entry, layout.variant, layout.portCount)) + QLatin1Char('\n');
    return text;
}

PageText faultText(SwitchRegisters &registers, const PortLayout &layout) {
    const FaultReading reading = readFaults(registers, layout);
    if (!reading.status || !reading.loopPorts)
        return std::nullopt;
    const FaultStatus &s = *reading.status;
    return QStringList{s.trunkPortTest,
                       s.networkLoopTest,
                       s.gigaPhy1,
                       s.gigaPhy2,
                       barJoined(s.warningLines),
                       QString::number(reading.loopPorts->chipBits(layout.variant, layout.portCount))}
        .join(QLatin1Char(';'));
}

struct Page {
    const char *name;
    std::function<PageText(SwitchRegisters &, const PortLayout &, PortRates &)> read;
};

const std::vector<Page> &pages() {
    auto plain = [](PageText (*f)(SwitchRegisters &, const PortLayout &)) {
        return [f](SwitchRegisters &r, const PortLayout &l, PortRates &) { return f(r, l); };
    };
    static const std::vector<Page> list{
        {"Port Status", plain(portStatusText)},  {"Port Configuration", portConfigText},
        {"Global", plain(globalText)},           {"QoS", plain(qosText)},
        {"Device Features", plain(deviceText)},  {"VLAN table", plain(vlanText)},
        {"Fault Information", plain(faultText)},
    };
    return list;
}

// ---- the workers

std::vector<SwitchIdentity> g_switches;
// Held by whoever reads or writes a switch for a check: the page workers and the Updates.
std::unique_ptr<std::mutex[]> g_switchBusy;

// Discovery passes back to back, each after the hellos an Overview refresh
// sends, and the topology list read after each.
void discoveryWork(SwitchLibrary &library, const std::atomic<bool> &stop) {
    DiscoveryPassHooks hooks;
    hooks.clear = [] {};
    hooks.addRows = [](const QList<DeviceRow> &) {};
    hooks.reset.ask = [](const MacAddress &mac) {
        wrong("a pass warned: " + resetWarningText(mac).toStdString());
        return ResetAnswer::Leave;
    };
    hooks.summary = [](const DiscoveryPassSummary &summary) {
        g_tally.discoveredSwitches = summary.switches;
        g_tally.silentSwitches = summary.silent;
        if (summary.switches < int(g_switches.size()))
            wrong("a pass listed " + std::to_string(summary.switches) + " switches of " +
                  std::to_string(g_switches.size()));
    };
    while (!stop) {
        sendDiscoveryHellos(library);
        runDiscoveryPass(hooks, stop, library);
        if (stop)
            break;
        g_tally.topologyRows = long(readTopologyRows(false, library).size());
        ++g_tally.discoveryPasses;
        programClock().wait(std::chrono::milliseconds(500), QStringLiteral("next pass"), &stop);
    }
}

// The MIB counter page polling one switch without pause, every second; a
// run that ends (it should not) is started again.
void pollingWork(SwitchLibrary &library, const SwitchIdentity &identity, const std::atomic<bool> &stop) {
    PollingState state;
    // The sums the page shows never go back (but for receive and transmit
    // after a failed read): checked on the UI thread, where the page gets them.
    std::map<std::pair<int, int>, std::uint64_t> shown;
    CounterPollingHooks hooks;
    hooks.showPass = [&](const CounterPass &pass) {
        ++g_tally.pollingPasses;
        for (int port = 0; port < int(pass.ports.size()); ++port)
            for (int slot = 0; slot < CounterSlotCount; ++slot) {
                const auto &cell = pass.ports[port].cells[size_t(slot)];
                std::uint64_t &last = shown[{port, slot}];
                if (!cell) {
                    // A failed read starts receive and transmit again from 0.
                    if (slot != int(CounterSlot::Third))
                        last = 0;
                    continue;
                }
                if (cell->sum < last)
                    wrong("the counter page's sum of port " + std::to_string(port + 1) + " slot " +
                          std::to_string(slot) + " of " + identity.mac.text().toStdString() + " went back from " +
                          std::to_string(last) + " to " + std::to_string(cell->sum));
                last = cell->sum;
            }
    };
    while (!stop) {
        CounterPollingSetup setup{state.advanceToken(), identity, 26, 0, false, false, true};
        setup.library = &library;
        runCounterPolling(state, setup, PortRateTable, programClock(), stop, hooks);
    }
}

void publishRates(const PortRates &rates) {
    for (size_t u = 0; u < size_t(PortRates::Ports); ++u) {
        PortRateTable.RxRate[u] = rates.RxRate[u].load();
        PortRateTable.TxRate[u] = rates.TxRate[u].load();
    }
}

// The pages' refreshes on the switches in turn, each switch made the active
// one first as a click in the selector does.
void pageWork(SwitchLibrary &library, size_t first, const std::atomic<bool> &stop) {
    // Each worker reads into its own table: the Port Configuration reading
    // first stores the bandwidth codes (0 for a port without a limit) and
    // only then the link rates, so another worker's reading into a shared
    // table would leave zeros in the rates this one prints.
    PortRates rates;
    PortRates simRates;
    const SwitchEnvironment environment(library, programClock(), PortRateTable, DiscoveredSwitchCount);
    for (size_t n = first; !stop; n = (n + 1) % g_switches.size()) {
        const SwitchIdentity &identity = g_switches[n];
        // No Update changes the switch under this worker's checks.
        const std::lock_guard busy(g_switchBusy[n]);
        activeSwitch().setIdentity(identity.mac, identity.authKey);
        ReadPortMapVariant(environment);
        const std::optional<SwitchContext> context = activeSwitchForOperation(environment);
        if (!context)
            continue;
        for (const Page &page : pages()) {
            if (stop)
                break;
            ++g_tally.refreshes;
            const long wrongBefore = t_wrongValuesHere;
            const PageText got = page.read(context->registers(), context->layout(), rates);
            // The program's refresh fills the program-wide rate table, which
            // the polling runs read.
            publishRates(rates);
            runOnUiThread([] {}); // the whole result goes to the page in one step
            if (!got) {
                ++g_tally.failedRefreshes;
                continue;
            }
            SimRegisters held(context->identity());
            const PageText expected = page.read(held, context->layout(), simRates);
            if (expected && *got != *expected)
                wrong(std::string(page.name) + " of " + context->mac().text().toStdString() + " showed\n" +
                      got->toStdString() + "\nwhere the simulator's registers give\n" + expected->toStdString());
            if (t_wrongValuesHere != wrongBefore)
                ++g_tally.wrongRefreshes;
        }
    }
}

// ---- the settings pages' Updates

// The checked registers, keeping every set an Update sends.
class RecordingRegisters : public CheckedRegisters {
public:
    using CheckedRegisters::CheckedRegisters;
    RegisterStatus write(int reg, int value) override {
        written[reg & 0xFFFF] = value;
        return CheckedRegisters::write(reg, value);
    }
    std::map<int, int> written; // the last value written to each register
};

PortSet randomPorts(std::mt19937 &random, int portCount) {
    PortSet ports;
    const int count = std::uniform_int_distribution(1, 3)(random);
    for (int i = 0; i < count; ++i)
        ports.set(std::uniform_int_distribution(0, portCount - 1)(random));
    return ports;
}

struct Update {
    const char *name;
    std::function<RegisterStatus(SwitchRegisters &, std::mt19937 &)> apply;
};

const std::vector<Update> &updates() {
    static const std::vector<Update> list{
        {"Port Configuration",
         [](SwitchRegisters &r, std::mt19937 &random) {
             PortConfigChange change;
             change.portCount = 26;
             change.variant = 0;
             change.ports = randomPorts(random, 26);
             const auto coin = [&] { return std::bernoulli_distribution(0.5)(random); };
             if (coin())
                 change.disable = coin();
             change.txCode = std::uniform_int_distribution(0, 7)(random);
             if (coin())
                 change.rxCode = std::uniform_int_distribution(0, 7)(random);
             if (std::bernoulli_distribution(0.2)(random)) // the switch then takes 3 s to settle
                 change.pauseMode = std::uniform_int_distribution(0, 3)(random);
             change.trunkGroups[size_t(std::uniform_int_distribution(0, 7)(random))] = coin();
             return applyPortConfig(r, change, programClock());
         }},
        {"Global",
         [](SwitchRegisters &r, std::mt19937 &random) {
             const auto coin = [&] { return std::bernoulli_distribution(0.5)(random); };
             return updateGlobalSettings(r, GlobalSettings{coin(), coin()});
         }},
        {"QoS",
         [](SwitchRegisters &r, std::mt19937 &random) {
             const auto coin = [&] { return std::bernoulli_distribution(0.5)(random); };
             QosChange change;
             change.control = QosControl{coin(), coin(), coin(),
                                         std::uniform_int_distribution(0, int(qosRatioItems().size()) - 1)(random)};
             change.forcedHigh = randomPorts(random, QosPortCount);
             return updateQosSettings(r, change, 0);
         }},
        {"Device Features",
         [](SwitchRegisters &r, std::mt19937 &random) {
             return DeviceConfig::writeIgmpSnooping(r, std::bernoulli_distribution(0.5)(random));
         }},
    };
    return list;
}

// Updates with random values on random switches (none that a page worker or
// a polling run is reading at the time), each checked against the simulator:
// the switch holds every value written, or the Update reported an error.
void updateWork(unsigned long seed, const std::vector<bool> &polled, const std::atomic<bool> &stop) {
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    while (!stop) {
        const size_t n = std::uniform_int_distribution<size_t>(0, g_switches.size() - 1)(random);
        std::unique_lock busy(g_switchBusy[n], std::try_to_lock);
        if (polled[n] || !busy.owns_lock())
            continue;
        const Update &update = updates()[std::uniform_int_distribution<size_t>(0, updates().size() - 1)(random)];
        auto recording = std::make_unique<RecordingRegisters>(g_switches[n]);
        const RecordingRegisters &sent = *recording;
        ConfirmingRegisters registers(std::move(recording)); // as the program's registers() hands them out
        ++g_tally.updates;
        const RegisterStatus status = update.apply(registers, random);
        if (!status) {
            ++g_tally.failedUpdates;
            continue;
        }
        bool held = true;
        for (const auto &[reg, value] : sent.written) {
            // Only what the write confirmation reads back (its table says why the rest is not).
            const std::uint32_t bits = std::uint32_t(confirmedBits(reg));
            if (bits == 0)
                continue;
            const std::optional<std::uint32_t> now = simRead(registers.mac(), reg);
            if (now && ((*now ^ std::uint32_t(value)) & bits) != 0) {
                held = false;
                if (g_tally.unheldUpdates < kPrintedProblems)
                    say("NOT HELD: the %s Update of %s reported done, but register %s holds %s, not %s\n", update.name,
                        qPrintable(registers.mac().text()), hex(reg).c_str(), hex(*now).c_str(), hex(value).c_str());
            }
        }
        if (!held)
            ++g_tally.unheldUpdates;
        busy.unlock();
        programClock().wait(std::chrono::milliseconds(50), QStringLiteral("next update"), &stop);
    }
}

// ---- memory

struct MemorySample {
    double rssMiB = 0;
    double hwmMiB = 0;
};

MemorySample memoryNow() {
    MemorySample sample;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return sample;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:")
            sample.rssMiB = fields[1].toDouble() / 1024;
        else if (fields.size() >= 2 && fields[0] == "VmHWM:")
            sample.hwmMiB = fields[1].toDouble() / 1024;
    }
    return sample;
}

double percentOf(long part, long whole) { return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0; }

// The run's figures: what share of the refreshes showed true values, and
// what share of the Updates the switch holds.
void printFigures() {
    const long refreshes = g_tally.refreshes, failed = g_tally.failedRefreshes, wrongOnes = g_tally.wrongRefreshes;
    const long trueOnes = refreshes - failed - wrongOnes;
    const long updatesRun = g_tally.updates, failedUpdates = g_tally.failedUpdates, unheld = g_tally.unheldUpdates;
    say("\nfigures under the fault plan:\n");
    say("  refreshes %ld: true values %ld (%.2f %%, target >= 99 %%), wrong values %ld (%.2f %%), "
        "ended in an error %ld (%.2f %%)\n",
        refreshes, trueOnes, percentOf(trueOnes, refreshes), wrongOnes, percentOf(wrongOnes, refreshes), failed,
        percentOf(failed, refreshes));
    say("  updates %ld: held by the switch %ld (%.2f %%), reported an error %ld (%.2f %%), "
        "reported done but not held %ld (target 0)\n",
        updatesRun, updatesRun - failedUpdates - unheld, percentOf(updatesRun - failedUpdates - unheld, updatesRun),
        failedUpdates, percentOf(failedUpdates, updatesRun), unheld);
    say("  reads %ld: failed %ld (%.3f %%)\n", g_tally.reads.load(), g_tally.failedReads.load(),
        percentOf(g_tally.failedReads, g_tally.reads));
}

struct Options {
    int minutes = 60;
    unsigned long seed = 0;
    // Memory may grow by this much after the warm-up (TSan's shadow and
    // history fill as new code paths run).
    double growthToleranceMiB = 64;
};

Options parse(int argc, char **argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--minutes") == 0)
            options.minutes = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--seed") == 0)
            options.seed = std::strtoul(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--growth-mib") == 0)
            options.growthToleranceMiB = std::atof(argv[i + 1]);
    }
    return options;
}

} // namespace

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options options = parse(argc, argv);
    QCoreApplication app(argc, argv);
    const int index = kelvtest::benchAdapterIndex("kelvSoak");
    if (index < 0)
        return kelvtest::BenchNotUsable;

    try {
        for (const kelvsim::SimSwitchInfo &s : sim().switches()) {
            MacAddress mac;
            std::copy(s.mac.begin(), s.mac.end(), mac.bytes.begin());
            g_switches.push_back({mac, s.key});
            if (s.ports != 26 || s.portMap != 0 || !s.controller) {
                std::fprintf(stderr,
                             "kelvSoak: switch %s is not a 26-port switch with a controller on port map 0; "
                             "run it on the scale profile\n",
                             s.name.c_str());
                return 2;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kelvSoak: simulator not reachable: %s\n", e.what());
        return 2;
    }
    if (g_switches.size() < 4) {
        std::fprintf(stderr, "kelvSoak: the profile has %zu switches; run it on the scale profile\n",
                     g_switches.size());
        return 2;
    }

    // Handed to every worker: the program-wide library stays kelvLib's.
    CheckedLibrary library;
    helloGeneratorSetHelloInterval(5); // the library's own hellos go on beside the passes'
    if (library.openAdapter(index) != AdapterOpenError::None ||
        !kelvtest::helloUntilKnown(int(g_switches.size()), kKey, std::chrono::seconds(30))) {
        std::fprintf(stderr, "kelvSoak: the %zu simulated switches were not discovered\n", g_switches.size());
        return 2;
    }
    QTemporaryDir work;
    AppPaths::setWorkingDirectory(work.path());
    setDefaultAuthKey(kKey);
    ResetEventMode = 1; // a reset is acknowledged; none is expected, the warn hook says so
    CounterPollingInterval = 1;
    activeSwitch().setIdentity(g_switches.front().mac, kKey);
    activeSwitch().setPortLayout({0, 26});
    DiscoveredSwitchCount = int(g_switches.size());

    say("kelvSoak on %s: %zu switches, %d minutes, seed %lu; workers: discovery, polling of %d switches, %d page "
        "refreshers, %d updater\n",
        getAdapterName(index), g_switches.size(), options.minutes, options.seed, kPolledSwitches, kPageWorkers,
        kUpdateWorkers);
    g_switchBusy = std::make_unique<std::mutex[]>(g_switches.size());

    g_start = Steady::now();
    std::vector<std::unique_ptr<WorkerTask>> workers;
    auto startWorker = [&](WorkerTask::Work job) {
        workers.push_back(std::make_unique<WorkerTask>());
        workers.back()->start(std::move(job));
    };
    startWorker([&library](const std::atomic<bool> &stop) { discoveryWork(library, stop); });
    const size_t offset = size_t(options.seed % g_switches.size());
    std::vector<bool> polledSwitches(g_switches.size());
    for (int i = 0; i < kPolledSwitches; ++i) {
        const size_t n = (offset + size_t(i) * g_switches.size() / kPolledSwitches) % g_switches.size();
        polledSwitches[n] = true;
        const SwitchIdentity polled = g_switches[n];
        startWorker([&library, polled](const std::atomic<bool> &stop) { pollingWork(library, polled, stop); });
    }
    for (int i = 0; i < kUpdateWorkers; ++i) {
        const unsigned long seed = options.seed * 31 + unsigned(i);
        startWorker([seed, &polledSwitches](const std::atomic<bool> &stop) { updateWork(seed, polledSwitches, stop); });
    }
    for (int i = 0; i < kPageWorkers; ++i) {
        const size_t first = (offset + 1 + size_t(i) * g_switches.size() / kPageWorkers) % g_switches.size();
        startWorker([&library, first](const std::atomic<bool> &stop) { pageWork(library, first, stop); });
    }

    std::vector<MemorySample> memory{memoryNow()};
    struct Counts {
        long reads = 0, failedReads = 0, passes = 0, polls = 0, refreshes = 0, failedRefreshes = 0, updates = 0,
             failedUpdates = 0;
    } previous;
    int minute = 0;
    auto finish = [&] {
        for (auto &worker : workers)
            worker->requestStop();
        for (auto &worker : workers)
            worker->waitForFinished();
        app.quit();
    };

    QTimer minutes;
    minutes.setInterval(std::chrono::minutes(1));
    QObject::connect(&minutes, &QTimer::timeout, [&] {
        ++minute;
        const MemorySample m = memoryNow();
        memory.push_back(m);
        const Counts now{g_tally.reads,     g_tally.failedReads,     g_tally.discoveryPasses, g_tally.pollingPasses,
                         g_tally.refreshes, g_tally.failedRefreshes, g_tally.updates,         g_tally.failedUpdates};
        say("minute %3d/%d: reads %6ld (failed %4ld)  discovery passes %3ld (%ld switches, %ld silent, %ld links)  "
            "polling passes %4ld  refreshes %5ld (failed %3ld)  updates %4ld (failed %3ld)  wrong values %ld  "
            "not held %ld  VmRSS %.1f MiB  VmHWM %.1f MiB\n",
            minute, options.minutes, now.reads - previous.reads, now.failedReads - previous.failedReads,
            now.passes - previous.passes, g_tally.discoveredSwitches.load(), g_tally.silentSwitches.load(),
            g_tally.topologyRows.load(), now.polls - previous.polls, now.refreshes - previous.refreshes,
            now.failedRefreshes - previous.failedRefreshes, now.updates - previous.updates,
            now.failedUpdates - previous.failedUpdates, g_tally.wrongValues.load(), g_tally.unheldUpdates.load(),
            m.rssMiB, m.hwmMiB);
        previous = now;
        if (minute >= options.minutes)
            finish();
    });
    minutes.start();

    // Ctrl+C ends the run early, with its report.
    std::signal(SIGINT, [](int) { g_interrupted = true; });
    std::signal(SIGTERM, [](int) { g_interrupted = true; });
    QTimer interrupt;
    QObject::connect(&interrupt, &QTimer::timeout, [&] {
        if (g_interrupted.exchange(false)) {
            say("interrupted at minute %d\n", minute);
            finish();
        }
    });
    interrupt.start(200);

    app.exec();

    // Memory after the warm-up (a fifth of the run, at most five minutes).
    const int warmUp = std::min(5, std::max(1, options.minutes / 5));
    say("\nmemory (MiB, start then each minute):\n  VmRSS");
    for (const MemorySample &m : memory)
        say(" %.1f", m.rssMiB);
    say("\n  VmHWM");
    for (const MemorySample &m : memory)
        say(" %.1f", m.hwmMiB);
    say("\n");
    bool memoryGrew = false;
    if (int(memory.size()) > warmUp + 1) {
        const double base = memory[size_t(warmUp)].rssMiB;
        const double last = memory.back().rssMiB;
        const double minutesAfter = double(memory.size() - 1 - size_t(warmUp));
        memoryGrew = last - base > options.growthToleranceMiB;
        say("VmRSS after the %d-minute warm-up: %.1f -> %.1f MiB (%+.2f MiB a minute; tolerance %.0f MiB)%s\n", warmUp,
            base, last, (last - base) / minutesAfter, options.growthToleranceMiB, memoryGrew ? "  GROWTH" : "");
    } else {
        say("VmRSS: too short a run to judge growth after a %d-minute warm-up\n", warmUp);
    }

    printFigures();
    const bool clean =
        g_tally.wrongValues == 0 && g_tally.unheldUpdates == 0 && !memoryGrew && g_tally.simulatorErrors == 0;
    say("\nkelvSoak: %ld reads (%ld failed), %ld discovery passes, %ld polling passes, %ld refreshes (%ld failed), "
        "%ld updates (%ld failed, %ld not held), %ld wrong values, %ld simulator errors: %s (seed %lu)\n",
        g_tally.reads.load(), g_tally.failedReads.load(), g_tally.discoveryPasses.load(), g_tally.pollingPasses.load(),
        g_tally.refreshes.load(), g_tally.failedRefreshes.load(), g_tally.updates.load(), g_tally.failedUpdates.load(),
        g_tally.unheldUpdates.load(), g_tally.wrongValues.load(), g_tally.simulatorErrors.load(),
        clean ? "PASS" : "FAIL", options.seed);
    return clean ? 0 : 1;
}
