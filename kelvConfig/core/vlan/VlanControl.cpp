#include "core/vlan/VlanControl.h"

#include "core/base/NumberText.h"
#include "core/vlan/VlanRegisters.h"

namespace {
const QString kSection = QStringLiteral("Vlan Control");
const QString kValueKey = QStringLiteral("value");
} // namespace

VlanControlOptions VlanControlOptions::fromRegister(int value) {
    VlanControlOptions options;
    for (int bit = 0; bit < Count; ++bit)
        options.on[size_t(bit)] = (value >> bit) & 1;
    return options;
}

int VlanControlOptions::appliedTo(int value) const {
    value &= ~OptionMask;
    for (int bit = 0; bit < Count; ++bit)
        if (on[size_t(bit)])
            value |= 1 << bit;
    return value;
}

RegisterResult<VlanControlOptions> readVlanControl(SwitchRegisters &registers) {
    const RegisterValue value = registers.read(VlanRegister::Control);
    if (!value)
        return value.error();
    return VlanControlOptions::fromRegister(*value);
}

RegisterStatus updateVlanControl(SwitchRegisters &registers, const VlanControlOptions &options) {
    return registers.modify(VlanRegister::Control, [&](int value) { return options.appliedTo(value); });
}

RegisterStatus saveVlanControl(SwitchRegisters &from, const IniFile &file, Clock &) {
    if (const RegisterValue value = from.read(VlanRegister::Control))
        file.writeString(kSection, kValueKey, hexNumberText(*value));
    return registerDone(); // the page tells nobody about a failed read
}

RegisterStatus loadVlanControl(SwitchRegisters &to, const IniFile &file, Clock &) {
    if (const std::optional<int> value = readRegisterValue(file, kSection, kValueKey))
        return to.write(VlanRegister::Control, *value);
    return registerDone();
}

const ConfigFileSection &vlanControlSection() {
    static const RegisterSection section(kSection, saveVlanControl, loadVlanControl);
    return section;
}
