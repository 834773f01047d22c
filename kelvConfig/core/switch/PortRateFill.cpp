#include "core/switch/PortRateFill.h"

#include "core/switch/PortMap.h"
#include "core/switch/PortRegisterModel.h"

#include <algorithm>

namespace {
// Rate codes of a link without a limit: 100 + its speed code.
constexpr int LinkRateBase = 100;
} // namespace

void PortRateFill::takeBandwidth(int userPort, int chipPort, int bandwidthPair) {
    const BandwidthCodes codes = decodeBandwidth(bandwidthPair, pairSlot(chipPort).shift);
    update_.setLimits(size_t(userPort), codes.rx, codes.tx);
}

void PortRateFill::takeLinkSpeed(int userPort, int chipPort, int statusPair) {
    const PortStatus status = decodePortStatus(statusPair, pairSlot(chipPort).shift);
    update_.setLinkRate(size_t(userPort), LinkRateBase + status.speedCode);
}

RegisterStatus fillPortRateTable(SwitchRegisters &registers, int portCount, int variant, PortRates &rates) {
    const int ports = std::clamp(portCount, 0, PortRegister::MaxPorts);
    PortRateFill fill(rates);
    for (int u = 0; u < ports; ++u) {
        const int c = PortMap::userToChip(variant, u);
        const RegisterValue value = registers.read(PortRegister::BandwidthControlBase + pairSlot(c).pairIndex);
        if (!value)
            return value.error();
        fill.takeBandwidth(u, c, *value);
    }
    for (int u = 0; u < ports; ++u) {
        if (fill.limitsBoth(u))
            continue;
        const int c = PortMap::userToChip(variant, u);
        const RegisterValue value = registers.read(PortRegister::PortStatusBase + pairSlot(c).pairIndex);
        if (!value)
            return value.error();
        fill.takeLinkSpeed(u, c, *value);
    }
    return registerDone();
}
