#include "core/config/DeviceConfig.h"

#include "core/base/NumberText.h"
#include <QStringList>

QString DeviceConfig::routerPortText(int report) {
    QStringList ports;
    for (int bit = 0; bit < 26; ++bit)
        if (report & (1 << bit))
            ports.append(QString::number(bit + 1));
    return ports.join(QLatin1Char(','));
}

RegisterReading<DeviceConfig::Features> DeviceConfig::readFeatures(SwitchRegisters &registers) {
    RegisterReading<Features> reading;
    const RegisterValue control = registers.read(IgmpControlRegister);
    if (!control) {
        reading.error = control.error();
        return reading;
    }
    reading.value.igmpSnooping = (*control & IgmpSnoopingBit) != 0;
    const RegisterValue report = registers.read(RouterPortRegister);
    if (!report) {
        reading.error = report.error();
        return reading;
    }
    reading.value.routerPorts = routerPortText(*report);
    return reading;
}

RegisterStatus DeviceConfig::writeIgmpSnooping(SwitchRegisters &registers, bool enable) {
    return registers.modify(IgmpControlRegister, [enable](int value) {
        return enable ? value | IgmpSnoopingBit : value & ~IgmpSnoopingBit;
    });
}

namespace {
const QString kSection = QStringLiteral("Device Config");
}

RegisterStatus saveDeviceConfig(SwitchRegisters &from, const IniFile &file, Clock &) {
    const RegisterValue control = from.read(DeviceConfig::IgmpControlRegister);
    if (!control)
        return control.error();
    file.writeString(kSection, DeviceConfig::IgmpKey, hexNumberText(*control));
    return registerDone();
}

RegisterStatus loadDeviceConfig(SwitchRegisters &to, const IniFile &file, Clock &) {
    const std::optional<int> loaded = readRegisterValue(file, kSection, DeviceConfig::IgmpKey);
    if (!loaded)
        return registerDone();
    const int stored = *loaded;
    return to.modify(DeviceConfig::IgmpControlRegister, [stored](int value) {
        return (value & ~DeviceConfig::IgmpSnoopingBit) | (stored & DeviceConfig::IgmpSnoopingBit);
    });
}

const ConfigFileSection &deviceConfigSection() {
    static const RegisterSection section(kSection, saveDeviceConfig, loadDeviceConfig);
    return section;
}
