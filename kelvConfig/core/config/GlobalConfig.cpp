#include "core/config/GlobalConfig.h"

#include "core/base/NumberText.h"
#include "core/switch/PortRegisterModel.h"

namespace {
const QString kSection = QStringLiteral("Global Config");
const QString kValueKey = QStringLiteral("value");

bool bitSet(int value, int bit) { return (value >> bit) & 1; }
} // namespace

GlobalSettings GlobalSettings::fromRegister(int value) {
    return {!bitSet(value, GlobalRegister::BackPressureDisabledBit),
            !bitSet(value, GlobalRegister::BroadcastStormFilterDisabledBit)};
}

int GlobalSettings::appliedTo(int value) const {
    value = setPortBit(value, GlobalRegister::BackPressureDisabledBit, !backPressure);
    return setPortBit(value, GlobalRegister::BroadcastStormFilterDisabledBit, !broadcastStormFilter);
}

RegisterResult<GlobalSettings> readGlobalSettings(SwitchRegisters &registers) {
    const RegisterValue value = registers.read(GlobalRegister::Control);
    if (!value)
        return value.error();
    return GlobalSettings::fromRegister(*value);
}

RegisterStatus updateGlobalSettings(SwitchRegisters &registers, const GlobalSettings &settings) {
    return registers.modify(GlobalRegister::Control, [&](int value) { return settings.appliedTo(value); });
}

RegisterStatus saveGlobalConfig(SwitchRegisters &from, const IniFile &file, Clock &) {
    const RegisterValue value = from.read(GlobalRegister::Control);
    if (!value)
        return value.error();
    file.writeString(kSection, kValueKey, hexNumberText(*value, HexDigits::Lower));
    return registerDone();
}

RegisterStatus loadGlobalConfig(SwitchRegisters &to, const IniFile &file, Clock &) {
    const std::optional<int> stored = readRegisterValue(file, kSection, kValueKey);
    if (!stored)
        return registerDone();
    return updateGlobalSettings(to, GlobalSettings::fromRegister(*stored));
}

const ConfigFileSection &globalConfigSection() {
    static const RegisterSection section(kSection, saveGlobalConfig, loadGlobalConfig);
    return section;
}
