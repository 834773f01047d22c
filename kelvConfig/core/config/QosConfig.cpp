#include "core/config/QosConfig.h"

#include "core/switch/PortRegisterModel.h"

namespace {

const QString kSection = QStringLiteral("QoS Config");

constexpr std::array<int, 2> kForcedHighRegisters{QosRegister::ForcedHighLow, QosRegister::ForcedHighHigh};

// Section keys in saving and loading order, with their registers.
struct SectionKey {
    const char *key;
    int reg;
};
constexpr std::array<SectionKey, 3> kSectionKeys{{{"value", QosRegister::Control},
                                                  {"FSPport1", QosRegister::ForcedHighLow},
                                                  {"FSPport2", QosRegister::ForcedHighHigh}}};

bool bitSet(int value, int bit) { return (value >> bit) & 1; }

} // namespace

const QStringList &qosRatioItems() {
    static const QStringList items{QStringLiteral("4:1"), QStringLiteral("8:1"), QStringLiteral("16:1"),
                                   QStringLiteral("1:0")};
    return items;
}

QosControl QosControl::fromRegister(int value) {
    using namespace QosRegister;
    return {bitSet(value, TosPriorityBit), bitSet(value, Dot1pPriorityBit), bitSet(value, AdaptedFlowControlBit),
            (value & RatioMask) >> RatioShift};
}

int QosControl::appliedTo(int value) const {
    using namespace QosRegister;
    value = setPortBit(value, TosPriorityBit, tosPriority);
    value = setPortBit(value, Dot1pPriorityBit, dot1pPriority);
    value = setPortBit(value, AdaptedFlowControlBit, adaptedFlowControl);
    return (value & ~RatioMask) | ((ratioIndex << RatioShift) & RatioMask);
}

std::array<int, 2> forcedHighRegisterValues(const ForcedHighPorts &ports, int variant) {
    std::array<int, 2> values{0, 0};
    for (int u = 0; u < PortMap::Ports; ++u) {
        if (!ports[size_t(u)])
            continue;
        const BitSlot slot = portBitSlot(PortMap::userToChip(variant, u));
        values[size_t(slot.registerOffset)] |= 1 << slot.bit;
    }
    return values;
}

QosReading readQosSettings(SwitchRegisters &registers, int variant) {
    QosReading reading;
    const RegisterValue control = registers.read(QosRegister::Control);
    if (!control) {
        reading.error = control.error();
        return reading;
    }
    reading.control = QosControl::fromRegister(*control);

    for (size_t offset = 0; offset < kForcedHighRegisters.size(); ++offset) {
        const RegisterValue value = registers.read(kForcedHighRegisters[offset]);
        if (!value) {
            reading.error = value.error();
            return reading;
        }
        for (int c = 0; c < PortMap::Ports; ++c) {
            const BitSlot slot = portBitSlot(c);
            if (size_t(slot.registerOffset) == offset)
                reading.forcedHigh.append({PortMap::chipToUser(variant, c), bitSet(*value, slot.bit)});
        }
    }
    return reading;
}

RegisterStatus updateQosSettings(SwitchRegisters &registers, const QosChange &change, int variant) {
    const RegisterStatus control =
        registers.modify(QosRegister::Control, [&](int value) { return change.control.appliedTo(value); });
    if (!control)
        return control;
    const std::array<int, 2> values = forcedHighRegisterValues(change.forcedHigh, variant);
    for (size_t offset = 0; offset < kForcedHighRegisters.size(); ++offset)
        if (const RegisterStatus written = registers.write(kForcedHighRegisters[offset], values[offset]); !written)
            return written;
    return registerDone();
}

RegisterStatus saveQosConfig(SwitchRegisters &from, const IniFile &file, Clock &) {
    for (const SectionKey &key : kSectionKeys) {
        const RegisterValue value = from.read(key.reg);
        if (!value)
            return value.error();
        file.writeString(kSection, QString::fromLatin1(key.key),
                         QString::asprintf("0x%X", unsigned(*value)));
    }
    return registerDone();
}

RegisterStatus loadQosConfig(SwitchRegisters &to, const IniFile &file, Clock &) {
    for (const SectionKey &key : kSectionKeys) {
        const int stored =
            file.readInt(kSection, QString::fromLatin1(key.key), ConfigFileSection::AbsentValue);
        if (stored == ConfigFileSection::AbsentValue)
            continue;
        if (const RegisterStatus written = to.write(key.reg, stored); !written)
            return written;
    }
    return registerDone();
}

const ConfigFileSection &qosConfigSection() {
    static const RegisterSection section(kSection, saveQosConfig, loadQosConfig);
    return section;
}
