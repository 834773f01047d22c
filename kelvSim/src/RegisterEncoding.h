// A switch's factory register values from what its profile says about its
// hardware: the system info, port layout and key registers, the gigabit
// media, the fault and port bit sets, and per port pair its status, its
// abilities and its counter kinds.
#pragma once

#include "Profile.h"

#include <array>
#include <cstdint>
#include <map>

namespace kelvsim {

struct PortState {
    bool up = false;
    int speedCode = -1; // -1: the port's natural speed (100M, or 1000M for G1/G2)
    bool fullDuplex = true;
    bool flowControl = true;
};

// What a profile says about the hardware beyond the SwitchProfile fields.
struct SwitchHardware {
    std::array<PortState, kChipPorts> ports{};
    std::array<bool, 2> gigabitFibre{}; // G1, G2
    std::uint32_t faultBits = 0;        // register 0x0102 as a whole
    std::uint32_t loopPorts = 0;
    std::uint32_t routerPorts = 0;
};

// One port's half of its status pair register.
std::uint32_t portStatusHalf(const PortState &state, int chipPort);

// The factory registers of `profile` (controller, port map, port count,
// key) with `hardware`; every other register is 0.
std::map<std::uint16_t, std::uint32_t> factoryRegisters(const SwitchProfile &profile, const SwitchHardware &hardware);

} // namespace kelvsim
