// What the switch chip's own fault detection reports: the trunk port and
// network loop tests, the presence of the two gigabit PHYs, the trunk groups
// with a link warning (register 0x0102) and the ports where a loop was
// detected (register 0x0101), as the Fault Information page shows them.
#pragma once

#include "core/switch/PortMap.h"
#include "core/switch/PortSet.h"
#include "core/switch/RegisterSeam.h"

#include <QString>
#include <QStringList>

#include <optional>

struct FaultStatus {
    QString trunkPortTest;   // "Pass" or "Fail"
    QString networkLoopTest; // "Pass" or "Fail"
    QString gigaPhy1;        // "Exist" or "Not exist"
    QString gigaPhy2;
    QStringList warningLines; // "Link warning {port 1,2}", ...; "none" only for a value of 0

    // Port numbers in the warning lines follow the variant's port map.
    static FaultStatus fromRegister(int value, int variant);
    friend bool operator==(const FaultStatus &, const FaultStatus &) = default;
};

// "{port 1,2}" .. "{port G1,G2}" for trunk group bit g = 0..7: the group's
// chip ports as user port numbers, in chip port order.
QString trunkGroupWarningText(int groupBit, int variant);

// One fill of the page. A failed read is not reported: what it would have
// shown stays empty and the page keeps what it showed.
struct FaultReading {
    std::optional<FaultStatus> status; // register 0x0102
    std::optional<PortSet> loopPorts;  // register 0x0101, as user ports
    friend bool operator==(const FaultReading &, const FaultReading &) = default;
};

// Reads 0x0102, then 0x0101 whatever became of the first read.
FaultReading readFaults(SwitchRegisters &registers, const PortLayout &layout);
