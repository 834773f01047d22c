// The switch's priority settings: the QoS control register (TOS/DiffServ and
// 802.1p priority, adapted flow control, weighted ratio) and the set of ports
// forced to high priority, and their "QoS Config" section of a
// configuration file.
#pragma once

#include "core/files/ConfigFileSection.h"
#include "core/switch/PortSet.h"
#include "core/switch/RegisterSeam.h"

#include <QStringList>

#include <array>
#include <optional>

namespace QosRegister {
constexpr int Control = 0x0400;
constexpr int ForcedHighLow = 0x0401;  // chip ports 0-15
constexpr int ForcedHighHigh = 0x0402; // chip ports 16-25, in bits 0-9
// Bits of the control register.
constexpr int TosPriorityBit = 0;
constexpr int Dot1pPriorityBit = 1;
constexpr int AdaptedFlowControlBit = 2;
constexpr int RatioShift = 3;
constexpr int RatioMask = 0x3 << RatioShift;
} // namespace QosRegister

// "4:1", "8:1", "16:1", "1:0": the weighted ratio's items; the item index is the field value.
const QStringList &qosRatioItems();

struct QosControl {
    bool tosPriority = true;
    bool dot1pPriority = true;
    bool adaptedFlowControl = true;
    int ratioIndex = 0; // into qosRatioItems()

    static QosControl fromRegister(int value);
    // `value` with the three enable bits and the ratio replaced; every other bit kept.
    int appliedTo(int value) const;
    friend bool operator==(const QosControl &, const QosControl &) = default;
};

// The forced-high registers cover all 26 ports whatever the switch's port
// count: "All" ticks G1 and G2 on a 24-port switch too, and they are written.
constexpr int QosPortCount = PortSet::MaxPorts;

// What a refresh read: the control settings once the control register was
// read, then the forced ports among those of the forced-high registers read
// (`forcedHighRead`). A failed read ends the reading; what came before it
// stays valid.
struct QosSettings {
    std::optional<QosControl> control;
    PortSet forcedHigh;
    PortSet forcedHighRead;
};
RegisterReading<QosSettings> readQosSettings(SwitchRegisters &registers, int variant);

struct QosChange {
    QosControl control;
    PortSet forcedHigh;
};
// Read-modify-write of the control register, then both forced-high registers
// written whole (not read first). Ends at the first failure.
RegisterStatus updateQosSettings(SwitchRegisters &registers, const QosChange &change, int variant);

// The "QoS Config" section.
// Save writes "value", "FSPport1", "FSPport2", each after its register's
// read; a failed read ends the save, keys written before it stay.
RegisterStatus saveQosConfig(SwitchRegisters &from, const IniFile &file, Clock &clock);
// Load writes each present key whole to its register, in that order; ends
// at the first failed write.
RegisterStatus loadQosConfig(SwitchRegisters &to, const IniFile &file, Clock &clock);
const ConfigFileSection &qosConfigSection();
