// The MIB counter list without widgets: the counter registers of the switch
// chip, utilisation, the texts of the list, the counter-control writes and
// the list rebuild. The sums of the readings (CounterAccumulator), the rate
// table (PortRateFill), the plot history (TrafficHistory) and the CSV export
// (CounterCsv) have files of their own.
#pragma once

#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QStringList>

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
