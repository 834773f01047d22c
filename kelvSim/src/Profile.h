// A profile: the simulated switches, how they hang together, their factory
// register values, traffic and faults. Loaded from an INI file (see README).
#pragma once

#include "IniFile.h"
#include "Settings.h"
#include "Wire.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace kelvsim {

inline constexpr int kChipPorts = 26;
inline constexpr std::uint16_t kDefaultKey = 0x1234;

// Per second, while the port's link is up.
struct PortTraffic {
    std::uint32_t rxBytes = 0;
    std::uint32_t txBytes = 0;
    std::uint32_t drops = 0;
    std::uint32_t crcErrors = 0;
    std::uint32_t collisions = 0;
};

struct SwitchProfile {
    std::string name;
    MacAddress mac{};
    std::uint16_t key = kDefaultKey;
    std::uint16_t chipId = 0;
    std::uint32_t vendorId = 0;
    int portCount = 26;
    int portMapVariant = 0;
    bool controller = false;
    std::vector<Neighbour> neighbours;                // one hello reply each
    std::map<std::uint16_t, std::uint32_t> registers; // factory values; absent = 0
    std::array<PortTraffic, kChipPorts> traffic{};
    std::uint32_t frameSize = 512;  // bytes per packet for packet counters
    std::uint32_t counterStart = 0; // every counter starts (and restarts) here
    FaultSettings faults;
};

struct Profile {
    SimSettings settings;
    std::uint32_t seed = 1;
    std::vector<SwitchProfile> switches;
};

// Throw ProfileError with "<origin>:<line>: <problem>".
Profile parseProfile(const std::string &text, const std::string &origin);
Profile loadProfile(const std::string &path);

// Registers whose reads are computed from time instead of stored.
inline constexpr std::uint16_t kCounterControlBase = 0x0700;
inline constexpr std::uint16_t kCounterBase = 0x070D;
inline constexpr std::uint16_t kCounterLast = 0x075A;

} // namespace kelvsim
