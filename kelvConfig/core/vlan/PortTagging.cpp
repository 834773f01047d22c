#include "core/vlan/PortTagging.h"

#include "core/switch/PortMap.h"
#include "core/vlan/VlanRegisters.h"

#include <array>

using namespace VlanRegister;

const QStringList &tagModeTexts() {
    static const QStringList texts{QStringLiteral("remove tag"), QStringLiteral("Insert tag (high priority only)"),
                                   QStringLiteral("Insert tag (all frame)"), QStringLiteral("Don't touch")};
    return texts;
}

const QStringList &portTagHeaders() {
    static const QStringList headers{QStringLiteral("Port"), QStringLiteral("Tag"), QStringLiteral("PVID Index"),
                                     QStringLiteral("PVID assignment")};
    return headers;
}

const QList<int> &portTagWidthPercents() {
    static const QList<int> percents{11, 34, 21, 34}; // 50, 160, 100 and 160 pixels
    return percents;
}

QStringList portTagRowTexts(int userPort, const PortTag &tag) {
    return {QString::number(userPort + 1), tagModeTexts().value(tag.mode), QStringLiteral("Vlan%1").arg(tag.pvid),
            QString::number(tag.vlanId)};
}

PortTagReading readPortTags(SwitchRegisters &registers, int variant, int portCount) {
    std::array<PortTag, ChipPorts> chip{};
    for (int t = 0; t < TagModeRegisters; ++t) {
        const RegisterValue modes = registers.read(TagModeBase + t);
        // G1 and G2 are only listed on a 26-port switch; a mode that could
        // not be read is never shown as one.
        const bool listed = 8 * t < portCount;
        if (!modes && listed)
            return {{}, modes.error()};
        for (int c = 8 * t; c < 8 * t + 8 && c < ChipPorts; ++c)
            chip[size_t(c)].mode = modes ? tagModeOf(*modes, c) : 0;
    }
    for (int k = 0; k < portCount / 2; ++k) {
        const RegisterValue pvids = registers.read(PvidBase + k);
        if (!pvids)
            return {{}, pvids.error()};
        for (int c : {2 * k, 2 * k + 1}) {
            PortTag &tag = chip[size_t(c)];
            tag.pvid = pvidOf(*pvids, c);
            const RegisterValue id = registers.read(vlanId(tag.pvid));
            if (!id)
                return {{}, id.error()};
            tag.vlanId = *id & VlanIdMask;
        }
    }
    PortTagReading reading;
    for (int u = 0; u < portCount; ++u)
        reading.value.append(chip[size_t(PortMap::userToChip(variant, u))]);
    return reading;
}

RegisterResult<PortTag> readPortTag(SwitchRegisters &registers, int chipPort) {
    const RegisterValue modes = registers.read(tagModeRegister(chipPort));
    if (!modes)
        return modes.error();
    const RegisterValue pvids = registers.read(pvidRegister(chipPort));
    if (!pvids)
        return pvids.error();
    const int pvid = pvidOf(*pvids, chipPort);
    const RegisterValue id = registers.read(vlanId(pvid));
    if (!id)
        return id.error();
    return PortTag{tagModeOf(*modes, chipPort), pvid, *id & VlanIdMask};
}

TagDialogValues readTagDialogValues(SwitchRegisters &registers, int chipPort) {
    TagDialogValues values;
    if (const RegisterValue modes = registers.read(tagModeRegister(chipPort)))
        values.mode = tagModeOf(*modes, chipPort);
    // The whole byte of the port, as the dialog has always shown it.
    if (const RegisterValue pvids = registers.read(pvidRegister(chipPort)))
        values.pvidByte = (*pvids >> pvidShift(chipPort)) & 0xFF;
    return values;
}

RegisterStatus writeTagMode(SwitchRegisters &registers, int chipPort, int mode) {
    if (mode < 0 || mode > TagModeMask)
        return registerDone();
    const int shift = tagModeShift(chipPort);
    return registers.modify(tagModeRegister(chipPort),
                            [&](int value) { return (value & ~(TagModeMask << shift)) | (mode << shift); });
}
