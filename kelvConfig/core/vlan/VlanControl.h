// The switch-wide VLAN options, one bit each in the VLAN control register
// (bits 0-6; bits 7-15 are kept as the switch has them), and the "Vlan
// Control" section of a configuration file. Every failure is returned to
// the caller; only a failed read of a save is let go (the key is not written).
#pragma once

#include "core/files/ConfigFileSection.h"
#include "core/switch/RegisterSeam.h"

#include <array>

class Clock;

struct VlanControlOptions {
    enum Option : int {
        VlanFunction = 0,
        UnicastLeaky,
        ArpBroadcastLeaky,
        IpMulticastLeaky,
        TagAware,
        TaggedFramesOnly, // ingress: admit only VLAN-tagged frames
        IngressFiltering,
        Count
    };
    static constexpr int OptionMask = (1 << Count) - 1;

    std::array<bool, Count> on{}; // the option's bit is set

    static VlanControlOptions fromRegister(int value);
    // `value` with bits 0-6 replaced by the options.
    int appliedTo(int value) const;
    friend bool operator==(const VlanControlOptions &, const VlanControlOptions &) = default;
};

RegisterResult<VlanControlOptions> readVlanControl(SwitchRegisters &registers);
// Read-modify-write: a failed read writes nothing.
RegisterStatus updateVlanControl(SwitchRegisters &registers, const VlanControlOptions &options);

// "value" = the whole register as "0x%X"; a failed read writes no key.
RegisterStatus saveVlanControl(SwitchRegisters &from, const IniFile &file, Clock &clock);
// A present "value" is written whole; a failed write is the load's failure.
RegisterStatus loadVlanControl(SwitchRegisters &to, const IniFile &file, Clock &clock);
const ConfigFileSection &vlanControlSection();
