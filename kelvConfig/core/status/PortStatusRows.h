// The rows of the Port Status list, without widgets: reads the bandwidth,
// trunk, port status and gigabit interface registers of a switch in that
// order and turns them into one row of texts and colours per user port.
#pragma once

#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QStringList>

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
    QStringList texts; // one per column
    int linkedColor;   // colour indices of CColorListCtrl
    int trunkColor;
    bool operator==(const PortStatusRow &) const = default;
};

// Rows for user ports 0..portCount-1 (24 or 26) under the port map
// `variant`, or the error of the first read that failed, which ends the reading.
RegisterResult<QList<PortStatusRow>> readPortStatusRows(SwitchRegisters &registers, int portCount, int variant);
