#include "core/config/GlobalConfig.h"

#include "core/switch/PortRegisterModel.h"

namespace {
const QString kValueKey = QStringLiteral("value");

bool bitSet(int value, int bit) { return (value >> bit) & 1; }
} // namespace

const QString GlobalConfigSection::SectionName = QStringLiteral("Global Config");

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

std::optional<RegisterError> saveGlobalConfig(SwitchRegisters &from, const IniFile &file) {
    const RegisterValue value = from.read(GlobalRegister::Control);
    if (!value)
        return value.error();
    file.writeString(GlobalConfigSection::SectionName, kValueKey, QString::asprintf("0x%x", unsigned(*value)));
    return std::nullopt;
}

std::optional<RegisterError> loadGlobalConfig(SwitchRegisters &to, const IniFile &file) {
    const int stored = file.readInt(GlobalConfigSection::SectionName, kValueKey, ConfigFileSection::AbsentValue);
    if (stored == ConfigFileSection::AbsentValue)
        return std::nullopt;
    const RegisterStatus written = updateGlobalSettings(to, GlobalSettings::fromRegister(stored));
    if (!written)
        return written.error();
    return std::nullopt;
}

void GlobalConfigSection::save(SwitchRegisters &from, const IniFile &file, Clock &) const {
    if (const auto error = saveGlobalConfig(from, file))
        reportSectionError(*error, standardRegisterMessages());
}

void GlobalConfigSection::load(SwitchRegisters &to, const IniFile &file, Clock &) const {
    if (const auto error = loadGlobalConfig(to, file))
        reportSectionError(*error, standardRegisterMessages());
}
