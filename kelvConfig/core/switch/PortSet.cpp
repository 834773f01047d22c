#include "core/switch/PortSet.h"

#include "core/switch/PortMap.h"

#include <bit>

namespace {

constexpr int FastPorts = 24;
constexpr int LowRegisterPorts = 16;
constexpr int LowRegisterMask = 0xFFFF;
constexpr int HighRegisterMask = (1 << (PortSet::MaxPorts - LowRegisterPorts)) - 1;

bool hasGigabitPorts(int portCount) { return portCount != FastPorts; }

} // namespace

PortSet::PortSet(std::initializer_list<int> userPorts) {
    for (int u : userPorts)
        set(u);
}

PortSet PortSet::allPorts(int portCount) {
    return PortSet((1u << (hasGigabitPorts(portCount) ? MaxPorts : FastPorts)) - 1);
}

PortSet PortSet::inLowRegister(int variant, int portCount) {
    return fromRegisterPair(LowRegisterMask, 0, variant, portCount);
}

PortSet PortSet::inHighRegister(int variant, int portCount) {
    return fromRegisterPair(0, HighRegisterMask, variant, portCount);
}

bool PortSet::contains(int userPort) const {
    return userPort >= 0 && userPort < MaxPorts && ((bits_ >> userPort) & 1u);
}

void PortSet::set(int userPort, bool member) {
    if (userPort < 0 || userPort >= MaxPorts)
        return;
    const std::uint32_t bit = 1u << userPort;
    bits_ = member ? bits_ | bit : bits_ & ~bit;
}

int PortSet::count() const { return std::popcount(bits_); }

int PortSet::chipBits(int variant, int portCount) const {
    const PortSet ports = *this & allPorts(portCount);
    int bits = 0;
    for (int u = 0; u < MaxPorts; ++u)
        if (ports.contains(u))
            bits |= 1 << PortMap::userToChip(variant, u);
    return bits;
}

PortSet PortSet::fromChipBits(int bits, int variant, int portCount) {
    PortSet ports;
    for (int c = 0; c < MaxPorts; ++c)
        if ((bits >> c) & 1)
            ports.set(PortMap::chipToUser(variant, c));
    return ports & allPorts(portCount);
}

PortSet::RegisterPair PortSet::registerPair(int variant, int portCount) const {
    return registerPairOfChipBits(chipBits(variant, portCount));
}

PortSet PortSet::fromRegisterPair(int low, int high, int variant, int portCount) {
    return fromChipBits(chipBitsOfRegisterPair(low, high), variant, portCount);
}

int PortSet::chipBitsOfRegisterPair(int low, int high) {
    return (low & LowRegisterMask) | ((high & HighRegisterMask) << LowRegisterPorts);
}

PortSet::RegisterPair PortSet::registerPairOfChipBits(int chipBits) {
    return {chipBits & LowRegisterMask, (chipBits >> LowRegisterPorts) & HighRegisterMask};
}
