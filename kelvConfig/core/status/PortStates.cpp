#include "core/status/PortStates.h"

#include "core/switch/PortMap.h"

#include <algorithm>
#include <array>

namespace {

// What one reading learns about every chip port.
struct ChipPortState {
    BandwidthCodes bandwidth{0, 0};
    PortStatus status{0, false, false, false};
    int interfaceBit = 0; // G1 and G2 only
};

constexpr int GigabitPairIndex = 12; // chip ports 24 and 25

} // namespace

RegisterResult<QList<PortState>> readPortStates(SwitchRegisters &registers, int portCount, int variant) {
    using namespace PortRegister;
    std::array<ChipPortState, MaxPorts> chip{};
    const int pairs = std::min(portCount, MaxPorts) / 2;

    for (int k = 0; k < pairs; ++k) {
        const RegisterValue value = registers.read(BandwidthControlBase + k);
        if (!value)
            return value.error();
        chip[2 * k].bandwidth = decodeBandwidth(*value, 0);
        chip[2 * k + 1].bandwidth = decodeBandwidth(*value, 8);
    }

    const RegisterValue trunkEnable = registers.read(TrunkEnable);
    if (!trunkEnable)
        return trunkEnable.error();
    const TrunkGroupsByChipPort trunks = trunkGroups(*trunkEnable);

    for (int k = 0; k < pairs; ++k) {
        const RegisterValue value = registers.read(PortStatusBase + k);
        if (!value)
            return value.error();
        chip[2 * k].status = decodePortStatus(*value, 0);
        chip[2 * k + 1].status = decodePortStatus(*value, 8);
        if (k == GigabitPairIndex) {
            const RegisterValue interfaces = registers.read(GigabitInterface);
            if (!interfaces)
                return interfaces.error();
            chip[24].interfaceBit = (*interfaces >> G1InterfaceBit) & 1;
            chip[25].interfaceBit = (*interfaces >> G2InterfaceBit) & 1;
        }
    }

    QList<PortState> ports;
    for (int u = 0; u < 2 * pairs; ++u) {
        const int c = PortMap::userToChip(variant, u);
        const ChipPortState &port = chip[size_t(c)];
        ports.append(
            {port.status, u < 24 ? int(PortTypeFastEthernet) : port.interfaceBit, port.bandwidth, trunks[size_t(c)]});
    }
    return ports;
}
