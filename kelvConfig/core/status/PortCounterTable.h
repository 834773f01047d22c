// The MIB counter list without widgets: the counter registers of the switch
// chip, the accumulation of their running 32-bit readings into 64-bit sums,
// utilisation, the texts of the list, the counter-control writes, the list
// rebuild, the filling of the rate table and the CSV export.
#pragma once

#include "core/base/Clock.h"
#include "core/base/ProgramState.h"
#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace MibCounter {
constexpr int MaxPorts = 26;
constexpr int ControlBase = 0x0700;   // + k: kinds of chip ports 2k, 2k+1
constexpr int RxCounterBase = 0x070D; // + chip port
constexpr int TxCounterBase = 0x0727; // + chip port
constexpr int ThirdCounterBase = 0x0741;

// Kinds of the receive and transmit counters.
enum CountKind { Bytes = 0, Packets = 1 };
// Kinds of the third counter.
enum ThirdKind { Drops = 1, CrcErrors = 2, Collisions = 3 };
} // namespace MibCounter

// Columns of the MIB counter list.
enum MibCounterColumn {
    CounterPortColumn = 0,
    RxCounterColumn,
    RxUnitColumn,
    TxCounterColumn,
    TxUnitColumn,
    ThirdCounterColumn,
    ThirdUnitColumn,
    MibCounterColumnCount
};

// The three counters of a port, in the order a pass reads them.
enum class CounterSlot { Rx = 0, Tx = 1, Third = 2 };
constexpr int CounterSlotCount = 3;

int counterRegister(CounterSlot slot, int chipPort);
int valueColumn(CounterSlot slot);

const QStringList &mibCounterHeaders(); // column 5 titled "Drop Count"
const QList<int> &mibCounterWidths();   // pixels
// Title of column 5 for a third-counter kind ("Drop Count" for any unknown kind).
QString thirdCounterTitle(int kind);
// Unit text of a counter kind read from the control register.
QString counterUnitText(int kind);
inline const QString UtilisationUnit = QStringLiteral("%");

// Rate in kbit/s (1024 bit/s) of a rate code of PortRateTable. Link speed 2
// (code 102, 1000 Mbit/s) is 1000 * 1024 kbit/s, as 10 and 100 Mbit/s are
// 10 and 100 times 1024, so the same share of the link reads the same
// utilisation at every speed; codes without a rate (such as 103, a link
// speed the chip does not name) give none.
std::optional<double> rateKbps(int rateCode);

// Percent of the rate used by `difference` bytes over `seconds`, limited to
// 100; 0 when no time passed or the port has no rate.
double utilisationPercent(std::uint64_t difference, std::int64_t seconds, std::optional<double> rateKbps);
QString utilisationText(double percent); // "%.4f"
QString sumText(std::uint64_t sum);      // the whole unsigned sum

// Accumulates running 32-bit counters. The switch never clears them; the
// page keeps its own sums (64-bit, so a fast port does not overflow them
// within minutes) and adds the difference of successive readings, across a
// wrap past 2^32.
class CounterAccumulator {
public:
    struct Sample {
        std::uint64_t difference = 0; // 0 on a baseline
        bool baseline = false;        // first reading: only remembered
        std::uint64_t sum = 0;
        std::optional<std::int64_t> secondsSinceSample; // whole seconds since the last utilisation sample
        std::optional<double> secondsSinceReading;      // since the last successful reading of this counter
    };

    // A successful reading at `now`. With `utilisationSample` the sample time
    // moves to now.
    Sample add(int port, CounterSlot slot, std::uint32_t reading, Clock::TimePoint now, bool utilisationSample);
    // A failed reading: receive and transmit start again from a baseline,
    // the third counter keeps its state.
    void readFailed(int port, CounterSlot slot);
    // Sums and last readings of ports 0..portCount-1 to 0; sample times stay.
    void clear(int portCount);

    std::uint64_t sum(int port, CounterSlot slot) const { return at(port, slot).sum; }
    std::uint32_t lastReading(int port, CounterSlot slot) const { return at(port, slot).last; }

private:
    struct State {
        std::uint64_t sum = 0;
        std::uint32_t last = 0;
        std::optional<Clock::TimePoint> sampleTime;
        std::optional<Clock::TimePoint> readTime;
    };
    State &at(int port, CounterSlot slot) { return states_[size_t(port)][size_t(slot)]; }
    const State &at(int port, CounterSlot slot) const { return states_[size_t(port)][size_t(slot)]; }
    std::array<std::array<State, CounterSlotCount>, MibCounter::MaxPorts> states_{};
};

// The texts of a list rebuild: one row per port and the title of column 5
// from the first port's third kind. A failed read ends the rebuild; the rows
// read before it stay.
struct CounterList {
    QList<QStringList> rows;
    std::optional<QString> thirdTitle;
};
RegisterReading<CounterList> readCounterList(SwitchRegisters &registers, int portCount, int variant, bool utilisation);

// Counter control of every pair register 0x0700 + k, k < portCount/2:
// receive and transmit count `countKind`, the third counter `thirdKind`.
// Stops at the first failed write.
RegisterStatus writeCounterKinds(SwitchRegisters &registers, int portCount, int countKind, int thirdKind);
// Read-modify-write of the third kind of every pair register; stops at the
// first failed read or write.
RegisterStatus writeThirdCounterKind(SwitchRegisters &registers, int portCount, int thirdKind);

// Fills RxRate and TxRate of ports 0..portCount-1 from the bandwidth control
// registers, and the directions without a limit from the link speed. A
// failed read ends the filling (returned for tests; the page stays silent).
RegisterStatus fillPortRateTable(SwitchRegisters &registers, int portCount, int variant, PortRates &rates);

// The list as CSV: the header line, then one line per row. Fields holding a
// comma, a quote or a line break are quoted.
QString countersCsv(const QStringList &headers, const QList<QStringList> &rows);

// The rate history of the ports for the traffic plot, over a sliding window.
class TrafficHistory {
public:
    struct Point {
        double seconds; // since the history started
        double rx;
        double tx;
    };
    explicit TrafficHistory(double windowSeconds = 600) : window_(windowSeconds) {}
    void add(int port, const Point &point);
    const QList<Point> &points(int port) const { return points_[size_t(port)]; }
    void clear();
    double windowSeconds() const { return window_; }

private:
    double window_;
    std::array<QList<Point>, MibCounter::MaxPorts> points_{};
};

// Writes text to a file; the error text when it cannot.
std::optional<QString> writeTextFile(const QString &path, const QString &text);
