#include "core/config/DeviceSecurity.h"

#include "core/switch/ActiveSwitch.h"
#include "core/switch/PortMap.h"
#include "core/files/Settings.h"
#include "core/files/SwitchList.h"

#include <algorithm>

namespace DeviceSecurity {

namespace {
constexpr int ChipPortsInLowMask = 16;

// The chip ports of the high mask on a switch of portCount ports.
int highChipPortEnd(int portCount) { return std::clamp(portCount, ChipPortsInLowMask, Ports); }

void applyMask(PortTicks &ticks, int mask, int firstChip, int endChip, int variant) {
    for (int c = firstChip; c < endChip; ++c) {
        const int u = PortMap::chipToUser(variant, c);
        if (u >= 0 && u < Ports)
            ticks[size_t(u)] = (mask & (1 << (c - firstChip))) == 0;
    }
}

int maskOf(const PortTicks &ticks, int firstChip, int endChip, int variant) {
    int mask = 0;
    for (int c = firstChip; c < endChip; ++c) {
        const int u = PortMap::chipToUser(variant, c);
        if (u < 0 || u >= Ports || !ticks[size_t(u)])
            mask |= 1 << (c - firstChip);
    }
    return mask;
}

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

Reading readSecurity(SwitchRegisters &registers) {
    Reading reading;
    if (const RegisterValue key = registers.read(AuthKeyRegister))
        reading.keyText = keyFieldText(*key & 0xFFFF);
    if (const RegisterValue low = registers.read(MaskLowRegister))
        reading.maskLow = *low;
    if (const RegisterValue high = registers.read(MaskHighRegister))
        reading.maskHigh = *high;
    return reading;
}

void applyMaskLow(PortTicks &ticks, int mask, int variant) { applyMask(ticks, mask, 0, ChipPortsInLowMask, variant); }

void applyMaskHigh(PortTicks &ticks, int mask, int portCount, int variant) {
    applyMask(ticks, mask, ChipPortsInLowMask, highChipPortEnd(portCount), variant);
}

Masks masksFromTicks(const PortTicks &ticks, int portCount, int variant) {
    return {maskOf(ticks, 0, ChipPortsInLowMask, variant),
            maskOf(ticks, ChipPortsInLowMask, highChipPortEnd(portCount), variant)};
}

bool refusesEveryPort(const Masks &masks, int portCount) {
    const int highPorts = highChipPortEnd(portCount) - ChipPortsInLowMask;
    const int allHigh = (1 << highPorts) - 1;
    return (masks.low & 0xFFFF) == 0xFFFF && (masks.high & allHigh) == allHigh;
}

std::optional<int> parseKeyField(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return digitsValue(QStringView(trimmed).mid(2), 16);
    return digitsValue(trimmed, 10);
}

QString keyFieldText(int key) { return QString::asprintf("0x%x", unsigned(key)); }

KeyChange writeSecurity(SwitchRegisters &registers, const Masks &masks, std::optional<int> newKey) {
    registers.write(MaskLowRegister, masks.low);
    registers.write(MaskHighRegister, masks.high);
    if (!newKey)
        return KeyChange::Unchanged;
    if (!registers.write(AuthKeyRegister, *newKey))
        return KeyChange::WriteFailed;
    // Only the key itself read back confirms it: an answer with another value
    // (a switch that ignored the write, or a reply meant for another read)
    // says nothing about which key the switch now wants.
    const RegisterValue readBack = switchRegisters({registers.mac(), *newKey})->read(AuthKeyRegister);
    if (!readBack || (*readBack & 0xFFFF) != (*newKey & 0xFFFF))
        return KeyChange::NotConfirmed;
    adoptAuthKey(registers.mac(), *newKey);
    return KeyChange::Adopted;
}

void adoptAuthKey(const MacAddress &mac, int key) {
    if (activeSwitch().mac() == mac)
        activeSwitch().setAuthKey(key);
    settingsFile().writeString(Ini::Auth, mac.text(), keyFieldText(key));
    SwitchList::rebuildUnicastList();
}

} // namespace DeviceSecurity
