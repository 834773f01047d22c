#include "core/switch/PortMap.h"

namespace {

using Row = std::array<int, PortMap::Ports>;

constexpr std::array<Row, PortMap::Variants> makeMap() {
    std::array<Row, PortMap::Variants> map{};
    for (int v = 0; v < PortMap::Variants; ++v)
        for (int u = 0; u < PortMap::Ports; ++u)
            map[v][u] = u;
    for (int u = 0; u < 24; ++u) {
        map[1][u] = u ^ 1;                             // neighbours swapped
        map[2][u] = u < 12 ? 2 * u : 2 * (u - 12) + 1; // even chip ports first
        map[3][u] = u < 12 ? 2 * u + 1 : 2 * (u - 12); // odd chip ports first
    }
    return map;
}

constexpr auto kMap = makeMap();

bool validVariant(int variant) { return variant >= 0 && variant < PortMap::Variants; }

} // namespace

int PortMap::userToChip(int variant, int u) {
    if (u < 0 || u > 23 || !validVariant(variant))
        return u;
    return kMap[variant][u];
}

int PortMap::chipToUser(int variant, int c) {
    if (c >= 24 || !validVariant(variant))
        return c;
    for (int u = 0; u < Ports; ++u)
        if (kMap[variant][u] == c)
            return u;
    return c;
}

PortLayout PortLayout::fromRegister(int value) { return {(value >> 2) & 7, ((value >> 5) & 7) == 1 ? 24 : 26}; }
