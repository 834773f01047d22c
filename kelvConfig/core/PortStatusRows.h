// The rows of the Port Status list, without widgets: reads the bandwidth,
// trunk, port status and gigabit interface registers of a switch in that
// order and turns them into one row of texts and colours per user port.
#pragma once

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// Columns of the Port Status list.
enum PortStatusColumn {
    PortColumn = 0,
    LinkedColumn,
    PortTypeColumn,
    SpeedDuplexColumn,
    FlowControlColumn,
    TxBandwidthColumn,
    RxBandwidthColumn,
    TrunkColumn,
    PortStatusColumnCount
};

const QStringList &portStatusHeaders();
const QList<int> &portStatusWidthPercents();

struct PortStatusRow {
    QStringList texts;  // one per column
    int linkedColor;    // colour indices of CColorListCtrl
    int trunkColor;
    bool operator==(const PortStatusRow &) const = default;
};

// Reads one register; false when the switch did not answer.
using RegisterReader = std::function<bool(int reg, int *value)>;
using UserToChipPort = std::function<int(int userPort)>;

// Rows for user ports 0..portCount-1 (24 or 26), or nothing when a read
// failed: the first failed read ends the reading.
std::optional<QList<PortStatusRow>> readPortStatusRows(int portCount, const RegisterReader &read,
                                                       const UserToChipPort &userToChip);
