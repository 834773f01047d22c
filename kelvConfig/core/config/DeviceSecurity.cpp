#include "core/config/DeviceSecurity.h"

#include "core/base/NumberText.h"
#include "core/switch/ActiveSwitch.h"
#include "core/files/Settings.h"
#include "core/files/SwitchList.h"

namespace DeviceSecurity {

namespace {
int digitOf(QChar ch) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The value of a run of digits, or nothing when a character is no digit of
// the base or the value passes 0xFFFF.
std::optional<int> digitsValue(QStringView digits, int base) {
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (QChar ch : digits) {
        const int digit = digitOf(ch);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return value;
}
} // namespace

RegisterReading<SecuritySettings> readSecurity(SwitchRegisters &registers) {
    RegisterReading<SecuritySettings> reading;
    // Reads one register; a failure is kept when it is the first.
    auto read = [&](int reg) -> std::optional<int> {
        const RegisterValue value = registers.read(reg);
        if (value)
            return *value;
        if (!reading.error)
            reading.error = value.error();
        return std::nullopt;
    };
    if (const std::optional<int> key = read(AuthKeyRegister))
        reading.value.keyText = keyFieldText(*key & 0xFFFF);
    reading.value.maskLow = read(MaskLowRegister);
    reading.value.maskHigh = read(MaskHighRegister);
    return reading;
}

namespace {
// The ports of `covered` set from a mask read, where a set bit refuses the port.
void applyMask(PortSet &authorised, const PortSet &covered, const PortSet &refused) {
    authorised = (authorised - covered) | (covered - refused);
}
} // namespace

void applyMaskLow(PortSet &authorised, int mask, int variant) {
    // The low mask holds chip ports 0..15 on either kind of switch.
    applyMask(authorised, PortSet::inLowRegister(variant, PortSet::MaxPorts),
              PortSet::fromRegisterPair(mask, 0, variant, PortSet::MaxPorts));
}

void applyMaskHigh(PortSet &authorised, int mask, int portCount, int variant) {
    applyMask(authorised, PortSet::inHighRegister(variant, portCount),
              PortSet::fromRegisterPair(0, mask, variant, portCount));
}

Masks masksFromTicks(const PortSet &authorised, int portCount, int variant) {
    const PortSet::RegisterPair refused = (PortSet::allPorts(portCount) - authorised).registerPair(variant, portCount);
    return {refused.low, refused.high};
}

PortSet portsTowardWorkstation(const QList<DiscoveredLink> &links, const MacAddress &switchMac,
                               const MacAddress &workstation, int variant, int portCount) {
    std::optional<int> freshest;
    int chipBits = 0;
    for (const DiscoveredLink &link : links) {
        if (link.down != switchMac || link.up != workstation || link.downPort < 0 || link.downPort >= PortSet::MaxPorts)
            continue;
        if (freshest && link.age > *freshest)
            continue;
        if (!freshest || link.age < *freshest)
            chipBits = 0;
        freshest = link.age;
        chipBits |= 1 << link.downPort;
    }
    return PortSet::fromChipBits(chipBits, variant, portCount);
}

bool refusesEveryPort(const Masks &masks, int portCount) {
    // Which port a bit stands for does not matter here: any map will do.
    return PortSet::fromRegisterPair(masks.low, masks.high, 0, portCount) == PortSet::allPorts(portCount);
}

bool authorisesNoPort(const PortSet &authorised, int portCount) {
    return (authorised & PortSet::allPorts(portCount)).isEmpty();
}

std::optional<int> parseKeyField(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return digitsValue(QStringView(trimmed).mid(2), 16);
    return digitsValue(trimmed, 10);
}

QString keyFieldText(int key) { return hexNumberText(quint32(key), HexDigits::Lower); }

RegisterResult<KeyChange> writeSecurity(SwitchRegisters &registers, const Masks &masks, std::optional<int> newKey,
                                        SwitchLibrary &library) {
    registers.write(MaskLowRegister, masks.low);
    registers.write(MaskHighRegister, masks.high);
    if (!newKey)
        return KeyChange::Unchanged;
    if (const RegisterStatus written = registers.write(AuthKeyRegister, *newKey); !written)
        return written.error();
    // Only the key itself read back confirms it: an answer with another value
    // (a switch that ignored the write, or a reply meant for another read)
    // says nothing about which key the switch now wants. No answer may be a
    // lost reply, so the new key is asked again: giving up on a key the
    // switch took would leave the program unable to reach it.
    const auto withNewKey = library.registers({registers.mac(), *newKey});
    for (int attempt = 0; attempt < KeyConfirmAttempts; ++attempt) {
        if (const RegisterValue readBack = withNewKey->read(AuthKeyRegister)) {
            if ((*readBack & 0xFFFF) != (*newKey & 0xFFFF))
                return KeyChange::NotConfirmed;
            adoptAuthKey(registers.mac(), *newKey, library);
            return KeyChange::Adopted;
        }
    }
    return KeyChange::NotConfirmed;
}

void adoptAuthKey(const MacAddress &mac, int key, SwitchLibrary &library) {
    if (activeSwitch().mac() == mac)
        activeSwitch().setAuthKey(key);
    settingsFile().writeString(Ini::Auth, mac.text(), keyFieldText(key));
    SwitchList::rebuildUnicastList(library);
}

} // namespace DeviceSecurity
