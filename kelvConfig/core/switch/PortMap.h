// Port numbering of the switch chip variants. User port indices 0..23 are
// the ports 1..24, 24 and 25 are G1 and G2; chip ports are the chip's own
// indices 0..25. Each variant is one row of the map.
#pragma once

#include <array>

namespace PortMap {
constexpr int Variants = 8;
constexpr int Ports = 26;

// Chip port of user port u under a variant (u itself above 23 or outside the map).
int userToChip(int variant, int u);
// The first user port whose chip port is c under a variant; c itself when
// c is 24 or more or no entry matches.
int chipToUser(int variant, int c);
} // namespace PortMap

// Layout held in register 0x0206: bits 2-4 are the variant, bits 5-7 give
// the port count (1 means 24 ports, every other value 26).
struct PortLayout {
    static constexpr int Register = 0x0206;
    int variant = 0;
    int portCount = 0;
    static PortLayout fromRegister(int value);
    friend bool operator==(const PortLayout &, const PortLayout &) = default;
};
