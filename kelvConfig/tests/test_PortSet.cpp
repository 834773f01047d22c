// A set of user ports against its chip bits and its register pair, both
// ways, under port maps that keep and that move ports, on 24- and 26-port
// switches.
#include "core/switch/PortSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class Way { Both, ToBits, FromBits };

std::string text(const PortSet &ports) {
    std::string out = "{";
    for (int u = 0; u < PortSet::MaxPorts; ++u)
        if (ports.contains(u))
            out += " " + std::to_string(u);
    return out + " }";
}

TEST(PortSet, ConvertsToAndFromChipBitsAndRegisterPairs) {
    struct Case {
        const char *name;
        int variant;
        int portCount;
        PortSet ports;
        int chip; // chip bits
        int low;  // register pair
        int high;
        Way way;
    };
    const Case cases[] = {
        {"empty", 0, 26, {}, 0, 0, 0, Way::Both},
        {"port1", 0, 26, {0}, 0x1, 0x0001, 0x0000, Way::Both},
        {"ports 16 and 17 straddle the registers", 0, 26, {15, 16}, 0x18000, 0x8000, 0x0001, Way::Both},
        {"G1 and G2 in bits 8 and 9 of the second", 0, 26, {24, 25}, 0x3000000, 0x0000, 0x0300, Way::Both},
        {"every port of 26", 0, 26, PortSet::allPorts(26), 0x3FFFFFF, 0xFFFF, 0x03FF, Way::Both},
        {"every port of 24", 0, 24, PortSet::allPorts(24), 0x0FFFFFF, 0xFFFF, 0x00FF, Way::Both},
        {"ports outside 0..25 are no members", 0, 26, {-1, 3, 26}, 0x8, 0x0008, 0x0000, Way::Both},
        {"neighbours swapped: port1 is chip port 1", 1, 26, {0}, 0x2, 0x0002, 0x0000, Way::Both},
        {"neighbours swapped across the registers", 1, 26, {12, 17}, 0x12000, 0x2000, 0x0001, Way::Both},
        {"even first: port13 is chip 1, port9 chip 16", 2, 26, {8, 12}, 0x10002, 0x0002, 0x0001, Way::Both},
        {"odd first: port1 is chip 1, port13 chip 0", 3, 26, {0, 12}, 0x3, 0x0003, 0x0000, Way::Both},
        {"G1 and G2 are not moved by a map", 2, 26, {24, 25}, 0x3000000, 0x0000, 0x0300, Way::Both},
        {"24 ports: G1 and G2 stay out of the bits", 3, 24, {23, 24, 25}, 0x400000, 0x0000, 0x0040, Way::ToBits},
        {"24 ports: bits of chip ports 24 and 25 set no port", 0, 24, {}, 0x3000000, 0x0000, 0x0300, Way::FromBits},
        {"bits of no chip port are ignored", 0, 26, PortSet::allPorts(24) - PortSet{16, 17, 18, 19, 20, 21, 22, 23},
         int(0xFC00FFFFu), 0x1FFFF, 0xFC00, Way::FromBits},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.way != Way::FromBits) {
            EXPECT_EQ(c.ports.chipBits(c.variant, c.portCount), c.chip);
            EXPECT_EQ(c.ports.registerPair(c.variant, c.portCount), (PortSet::RegisterPair{c.low, c.high}));
        }
        if (c.way != Way::ToBits) {
            EXPECT_EQ(text(PortSet::fromChipBits(c.chip, c.variant, c.portCount)), text(c.ports));
            EXPECT_EQ(text(PortSet::fromRegisterPair(c.low, c.high, c.variant, c.portCount)), text(c.ports));
        }
        // Without a port map the pair and the chip bits are one another's
        // form, bits of no chip port left out.
        EXPECT_EQ(PortSet::chipBitsOfRegisterPair(c.low, c.high), c.chip & 0x3FFFFFF);
        EXPECT_EQ(PortSet::registerPairOfChipBits(c.chip), (PortSet::RegisterPair{c.low & 0xFFFF, c.high & 0x3FF}));
    }
}

} // namespace
