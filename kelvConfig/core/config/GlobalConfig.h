// The switch-wide options of the global control register: half-duplex
// back-pressure flow control and broadcast storm filtering, and their
// "Global Config" section of a configuration file.
//
// Both register bits are "disable" bits: a clear bit means the function is on.
#pragma once

#include "core/files/ConfigFileSection.h"
#include "core/switch/RegisterSeam.h"

#include <optional>

namespace GlobalRegister {
constexpr int Control = 0x0607;
// Bit indices.
constexpr int BackPressureDisabledBit = 1;
constexpr int BroadcastStormFilterDisabledBit = 4;
} // namespace GlobalRegister

struct GlobalSettings {
    bool backPressure = true;         // half-duplex back-pressure flow control on
    bool broadcastStormFilter = true; // broadcast storm filtering on

    static GlobalSettings fromRegister(int value);
    // `value` with the two bits replaced by these settings; every other bit kept.
    int appliedTo(int value) const;
    friend bool operator==(const GlobalSettings &, const GlobalSettings &) = default;
};

RegisterResult<GlobalSettings> readGlobalSettings(SwitchRegisters &registers);
// Read-modify-write of the control register.
RegisterStatus updateGlobalSettings(SwitchRegisters &registers, const GlobalSettings &settings);

// The "Global Config" section.
// Save writes "value" = the whole control register; a failed read writes no key.
RegisterStatus saveGlobalConfig(SwitchRegisters &from, const IniFile &file, Clock &clock);
// Load applies only the two option bits of a stored "value"
// (read-modify-write); an absent key leaves the switch untouched.
RegisterStatus loadGlobalConfig(SwitchRegisters &to, const IniFile &file, Clock &clock);
const ConfigFileSection &globalConfigSection();
