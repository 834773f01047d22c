#include "core/status/PortStatusRows.h"

#include "core/switch/PortRegisterModel.h"
#include "core/base/ListColors.h"
#include "core/switch/PortMap.h"

#include <array>

const QStringList &portStatusHeaders() {
    static const QStringList headers{QStringLiteral("Port"),         QStringLiteral("Linked"),
                                     QStringLiteral("Port Type"),    QStringLiteral("Speed Duplex"),
                                     QStringLiteral("Flow Control"), QStringLiteral("Tx Bandwidth"),
                                     QStringLiteral("Rx Bandwidth"), QStringLiteral("Trunk Setting")};
    return headers;
}

const QList<int> &portStatusWidthPercents() {
    static const QList<int> percents{6, 8, 15, 14, 14, 14, 14, 15};
    return percents;
}

namespace {

// What one refresh learns about every chip port.
struct ChipPortState {
    BandwidthCodes bandwidth{0, 0};
    PortStatus status{0, false, false, false};
    int interfaceBit = 0; // G1 and G2 only
};

constexpr int GigabitPairIndex = 12; // chip ports 24 and 25

} // namespace

RegisterResult<QList<PortStatusRow>> readPortStatusRows(SwitchRegisters &registers, int portCount, int variant) {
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

    QList<PortStatusRow> rows;
    for (int u = 0; u < 2 * pairs; ++u) {
        const int c = PortMap::userToChip(variant, u);
        const ChipPortState &port = chip[size_t(c)];
        const int portType = u < 24 ? PortTypeFastEthernet : port.interfaceBit;
        PortStatusRow row;
        row.texts = {portLabel(u),
                     port.status.linkUp ? QStringLiteral("Up") : QStringLiteral("Down"),
                     portTypeText(portType),
                     speedDuplexText(port.status.speedCode, port.status.fullDuplex),
                     port.status.flowControl ? QStringLiteral("enable") : QStringLiteral("disable"),
                     bandwidthText(port.bandwidth.tx),
                     bandwidthText(port.bandwidth.rx),
                     trunkText(trunks[size_t(c)])};
        row.linkedColor = port.status.linkUp ? ListColor::GREEN : ListColor::DEF_TEXT;
        row.trunkColor = trunks[size_t(c)] ? ListColor::BLUE : ListColor::DEF_TEXT;
        rows.append(row);
    }
    return rows;
}
