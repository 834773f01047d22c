#include "core/config/DeviceConfig.h"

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

void DeviceConfigSection::save(SwitchRegisters &from, const IniFile &file, Clock &) const {
    const RegisterValue control = from.read(DeviceConfig::IgmpControlRegister);
    if (!control)
        return reportSectionError(control.error(), standardRegisterMessages());
    file.writeString(DeviceConfig::SectionName, DeviceConfig::IgmpKey,
                     QString::asprintf("0x%X", unsigned(*control)));
}

void DeviceConfigSection::load(SwitchRegisters &to, const IniFile &file, Clock &) const {
    const int stored = file.readInt(DeviceConfig::SectionName, DeviceConfig::IgmpKey, AbsentValue);
    if (stored == AbsentValue)
        return;
    const RegisterStatus written = to.modify(DeviceConfig::IgmpControlRegister, [stored](int value) {
        return (value & ~DeviceConfig::IgmpSnoopingBit) | (stored & DeviceConfig::IgmpSnoopingBit);
    });
    if (!written)
        reportSectionError(written.error(), standardRegisterMessages());
}

DeviceConfigSection &deviceConfigSection() {
    static DeviceConfigSection instance;
    return instance;
}
