// Port numbering of every chip variant, and the port layout register.
#include "core/switch/ActiveSwitch.h"
#include "core/switch/PortMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> chipPortsOf(int variant) {
    std::vector<int> row;
    for (int u = 0; u < PortMap::Ports; ++u)
        row.push_back(PortMap::userToChip(variant, u));
    return row;
}

std::vector<int> expectedRow(int variant) {
    std::vector<int> row;
    for (int u = 0; u < 24; ++u) {
        switch (variant) {
        case 1: row.push_back(u % 2 ? u - 1 : u + 1); break;
        case 2: row.push_back(u < 12 ? 2 * u : 2 * u - 23); break;
        case 3: row.push_back(u < 12 ? 2 * u + 1 : 2 * u - 24); break;
        default: row.push_back(u); break;
        }
    }
    row.push_back(24);
    row.push_back(25);
    return row;
}

TEST(PortMap, EveryVariantMapsAsSpecifiedAndInvertsExactly) {
    for (int v = 0; v < PortMap::Variants; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(chipPortsOf(v), expectedRow(v));
        for (int u = 0; u < PortMap::Ports; ++u)
            EXPECT_EQ(PortMap::chipToUser(v, PortMap::userToChip(v, u)), u);
    }
}

TEST(PortMap, KnownPorts) {
    EXPECT_EQ(PortMap::userToChip(2, 0), 0);
    EXPECT_EQ(PortMap::userToChip(2, 1), 2);
    EXPECT_EQ(PortMap::userToChip(2, 12), 1);
    EXPECT_EQ(PortMap::chipToUser(2, 1), 12);
    EXPECT_EQ(PortMap::userToChip(1, 0), 1);
    EXPECT_EQ(PortMap::chipToUser(1, 1), 0);
    EXPECT_EQ(PortMap::chipToUser(3, 30), 30); // beyond the map passes through
}

TEST(PortMap, ActiveSwitchVariantDrivesTheConversions) {
    activeSwitch().setPortLayout({3, 26});
    EXPECT_EQ(userToChipPort(0), 1);
    EXPECT_EQ(chipToUserPort(0), 12);
    EXPECT_EQ(userToChipPort(25), 25);
    activeSwitch().setPortLayout({0, 0});
}

TEST(PortLayout, FromRegister0206) {
    struct Case {
        int value, variant, ports;
    } cases[] = {
        {1 << 5, 0, 24}, // bits 5-7 = 1
        {0, 0, 26},      // bits 5-7 = 0
        {2 << 5, 0, 26}, // bits 5-7 = 2
        {(1 << 5) | (2 << 2), 2, 24},
        {(7 << 2) | 3, 7, 26}, // bits 0-1 do not count
        {int(0xFFFFFF00u | (1 << 5)), 0, 24},
    };
    for (const Case &c : cases) {
        PortLayout layout = PortLayout::fromRegister(c.value);
        EXPECT_EQ(layout.variant, c.variant) << c.value;
        EXPECT_EQ(layout.portCount, c.ports) << c.value;
    }
}

} // namespace
