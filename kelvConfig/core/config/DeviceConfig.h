// The "Device Features" registers without widgets: IGMP snooping (bit 0 of
// the IGMP control register, every other bit kept as read), the router port
// report, and the "Device Config" section of configuration files.
#pragma once

#include "core/files/ConfigFileSection.h"
#include "core/switch/RegisterSeam.h"

#include <QString>

#include <functional>
#include <optional>

namespace DeviceConfig {
constexpr int IgmpControlRegister = 0x0308;
constexpr int RouterPortRegister = 0x0309;
constexpr int IgmpSnoopingBit = 0x1;

inline const QString IgmpKey = QStringLiteral("IGMP");

// "1,3" for bits 0 and 2: bit positions 0..25 plus one, in rising order;
// "" when none is set. Chip bit positions, not user ports: bits 24 and 25
// read "25,26".
QString routerPortText(int report);

// What a refresh got. Reading stops at the first failed read, so a failure
// at the report leaves only the report empty.
struct Features {
    std::optional<bool> igmpSnooping;
    std::optional<QString> routerPorts;
};
RegisterReading<Features> readFeatures(SwitchRegisters &registers);

// Sets or clears IGMP snooping, keeping the other bits as read.
RegisterStatus writeIgmpSnooping(SwitchRegisters &registers, bool enable);
} // namespace DeviceConfig

// The "Device Config" section: save stores the whole IGMP control register
// as "0x%X"; a load applies only its snooping bit. The router port report is
// not stored.
RegisterStatus saveDeviceConfig(SwitchRegisters &from, const IniFile &file, Clock &clock);
RegisterStatus loadDeviceConfig(SwitchRegisters &to, const IniFile &file, Clock &clock);
const ConfigFileSection &deviceConfigSection();
