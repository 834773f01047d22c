#include "core/config/QosConfig.h"

#include "core/base/NumberText.h"
#include "core/switch/PortRegisterModel.h"

namespace {

const QString kSection = QStringLiteral("QoS Config");

// Section keys in saving and loading order, with their registers.
struct SectionKey {
    QString key;
    int reg;
};
const std::array<SectionKey, 3> kSectionKeys{{{QStringLiteral("value"), QosRegister::Control},
                                              {QStringLiteral("FSPport1"), QosRegister::ForcedHighLow},
                                              {QStringLiteral("FSPport2"), QosRegister::ForcedHighHigh}}};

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

RegisterReading<QosSettings> readQosSettings(SwitchRegisters &registers, int variant) {
    RegisterReading<QosSettings> reading;
    QosSettings &settings = reading.value;
    const RegisterValue control = registers.read(QosRegister::Control);
    if (!control) {
        reading.error = control.error();
        return reading;
    }
    settings.control = QosControl::fromRegister(*control);

    const RegisterValue low = registers.read(QosRegister::ForcedHighLow);
    if (!low) {
        reading.error = low.error();
        return reading;
    }
    settings.forcedHigh = PortSet::fromRegisterPair(*low, 0, variant, QosPortCount);
    settings.forcedHighRead = PortSet::inLowRegister(variant, QosPortCount);

    const RegisterValue high = registers.read(QosRegister::ForcedHighHigh);
    if (!high) {
        reading.error = high.error();
        return reading;
    }
    settings.forcedHigh = PortSet::fromRegisterPair(*low, *high, variant, QosPortCount);
    settings.forcedHighRead = PortSet::allPorts(QosPortCount);
    return reading;
}

RegisterStatus updateQosSettings(SwitchRegisters &registers, const QosChange &change, int variant) {
    const RegisterStatus control =
        registers.modify(QosRegister::Control, [&](int value) { return change.control.appliedTo(value); });
    if (!control)
        return control;
    const PortSet::RegisterPair forced = change.forcedHigh.registerPair(variant, QosPortCount);
    for (const auto &[reg, value] :
         {std::pair{QosRegister::ForcedHighLow, forced.low}, std::pair{QosRegister::ForcedHighHigh, forced.high}})
        if (const RegisterStatus written = registers.write(reg, value); !written)
            return written;
    return registerDone();
}

RegisterStatus saveQosConfig(SwitchRegisters &from, const IniFile &file, Clock &) {
    for (const SectionKey &key : kSectionKeys) {
        const RegisterValue value = from.read(key.reg);
        if (!value)
            return value.error();
        file.writeString(kSection, key.key, hexNumberText(*value));
    }
    return registerDone();
}

RegisterStatus loadQosConfig(SwitchRegisters &to, const IniFile &file, Clock &) {
    for (const SectionKey &key : kSectionKeys) {
        const std::optional<int> stored = readRegisterValue(file, kSection, key.key);
        if (!stored)
            continue;
        if (const RegisterStatus written = to.write(key.reg, *stored); !written)
            return written;
    }
    return registerDone();
}

const ConfigFileSection &qosConfigSection() {
    static const RegisterSection section(kSection, saveQosConfig, loadQosConfig);
    return section;
}
