#include "core/config/PortConfig.h"

#include "core/base/NumberText.h"
#include "core/base/Clock.h"
#include "core/base/ListColors.h"
#include "core/switch/PortMap.h"
#include "core/switch/PortRateFill.h"
#include "core/switch/PortRegisterModel.h"

#include <algorithm>

using namespace PortRegister;

const QStringList &portConfigHeaders() {
    static const QStringList headers{QStringLiteral("Port"),         QStringLiteral("Enabled"),
                                     QStringLiteral("Tx Bandwidth"), QStringLiteral("Rx Bandwidth"),
                                     QStringLiteral("Speed Duplex"), QStringLiteral("Pause Flow Control"),
                                     QStringLiteral("Trunk Setting")};
    return headers;
}

const QList<int> &portConfigWidthPercents() {
    static const QList<int> percents{6, 14, 14, 14, 14, 23, 15};
    return percents;
}

namespace {

constexpr int SectionPairs = 13; // the file covers every pair, whatever the port count
constexpr int DisableRegisters = 2;

int pairCount(int portCount) { return std::clamp(portCount, 0, MaxPorts) / 2; }

// What a refresh learns about every chip port before it builds the rows.
struct ChipPortConfig {
    BandwidthCodes bandwidth{0, 0};
    PortAbility ability{0, 0};
};

// The user ports whose disable bit is set.
RegisterResult<PortSet> readDisabledPorts(SwitchRegisters &registers, int variant, int portCount) {
    const RegisterValue low = registers.read(PortDisableLow);
    if (!low)
        return low.error();
    const RegisterValue high = registers.read(PortDisableHigh);
    if (!high)
        return high.error();
    return PortSet::fromRegisterPair(*low, *high, variant, portCount);
}

} // namespace

PortConfigReading readPortConfigRows(SwitchRegisters &registers, int portCount, int variant, PortRates &rates) {
    std::array<ChipPortConfig, MaxPorts> chip{};
    const int pairs = pairCount(portCount);
    PortRateFill rateFill(rates);
    const auto userOf = [variant](int c) { return PortMap::chipToUser(variant, c); };

    const RegisterResult<PortSet> disabled = readDisabledPorts(registers, variant, portCount);
    if (!disabled)
        return {{}, disabled.error()};

    for (int k = 0; k < pairs; ++k) {
        const RegisterValue value = registers.read(BandwidthControlBase + k);
        if (!value)
            return {{}, value.error()};
        for (int c : {2 * k, 2 * k + 1}) {
            chip[size_t(c)].bandwidth = decodeBandwidth(*value, pairSlot(c).shift);
            rateFill.takeBandwidth(userOf(c), c, *value);
        }
    }

    const RegisterValue trunkEnable = registers.read(TrunkEnable);
    if (!trunkEnable)
        return {{}, trunkEnable.error()};
    const TrunkGroupsByChipPort trunks = trunkGroups(*trunkEnable);

    for (int k = 0; k < pairs; ++k) {
        const RegisterValue value = registers.read(PortAbilityBase + k);
        if (!value)
            return {{}, value.error()};
        for (int c : {2 * k, 2 * k + 1})
            chip[size_t(c)].ability = decodeAbility(*value, pairSlot(c).shift);
    }

    PortConfigReading reading;
    for (int u = 0; u < 2 * pairs; ++u) {
        const int c = PortMap::userToChip(variant, u);
        const ChipPortConfig &port = chip[size_t(c)];
        const bool portDisabled = disabled->contains(u);
        PortConfigRow row;
        row.texts = {portLabel(u),
                     portDisabled ? QStringLiteral("disable") : QStringLiteral("enable"),
                     bandwidthText(port.bandwidth.tx),
                     bandwidthText(port.bandwidth.rx),
                     abilityText(port.ability.abilityCode),
                     pauseText(port.ability.pauseMode),
                     trunkText(trunks[size_t(c)])};
        row.enabledColor = portDisabled ? ListColor::RED : ListColor::DEF_TEXT;
        row.trunkColor = trunks[size_t(c)] ? ListColor::BLUE : ListColor::DEF_TEXT;
        reading.value.append(row);
    }

    // Ports without a limit count at their link speed.
    for (int k = 0; k < pairs; ++k) {
        const RegisterValue value = registers.read(PortStatusBase + k);
        if (!value) {
            reading.error = value.error();
            return reading;
        }
        for (int c : {2 * k, 2 * k + 1})
            rateFill.takeLinkSpeed(userOf(c), c, *value);
    }
    return reading;
}

QString portSettingsWaitText() { return QStringLiteral("Waiting for the switch to apply the port settings"); }

namespace {

// Reads a pair register and, when one of its chip ports is chosen, writes it
// back with `change` applied to the halves of the chosen ports.
RegisterStatus modifyChosenHalves(SwitchRegisters &registers, int reg, int k, int chosenChipBits,
                                  const std::function<int(int value, int shift)> &changeHalf) {
    const RegisterValue value = registers.read(reg);
    if (!value)
        return value.error();
    int updated = *value;
    bool chosen = false;
    for (int c : {2 * k, 2 * k + 1}) {
        if (!((chosenChipBits >> c) & 1))
            continue;
        chosen = true;
        updated = changeHalf(updated, pairSlot(c).shift);
    }
    if (!chosen)
        return registerDone();
    return registers.write(reg, updated);
}

RegisterStatus applyDisable(SwitchRegisters &registers, const PortConfigChange &change) {
    const PortSet::RegisterPair chosen = change.ports.registerPair(change.variant, change.portCount);
    const bool disable = *change.disable;
    for (const auto &[reg, bits] : {std::pair{PortDisableLow, chosen.low}, std::pair{PortDisableHigh, chosen.high}}) {
        // A copy: clang before 16 cannot capture a structured binding.
        const RegisterStatus status = registers.modify(
            reg, [&, changed = bits](int value) { return disable ? value | changed : value & ~changed; });
        if (!status)
            return status;
    }
    return registerDone();
}

// Bits 0-7 of the trunk enable register that the changes replace, and their new values.
struct TrunkBits {
    int mask = 0;
    int values = 0;
};

TrunkBits trunkBits(const TrunkGroupChanges &changes) {
    TrunkBits bits;
    for (int group = 1; group <= TrunkGroupCount; ++group) {
        const std::optional<bool> &on = changes[size_t(group - 1)];
        if (!on)
            continue;
        bits.mask |= 1 << (group - 1);
        if (*on)
            bits.values |= 1 << (group - 1);
    }
    return bits;
}

} // namespace

RegisterResult<TrunkGroupStates> readTrunkGroups(SwitchRegisters &registers) {
    const RegisterValue value = registers.read(TrunkEnable);
    if (!value)
        return value.error();
    TrunkGroupStates on{};
    for (int group = 1; group <= TrunkGroupCount; ++group)
        on[size_t(group - 1)] = (*value >> (group - 1)) & 1;
    return on;
}

TrunkGroupChanges trunkGroupChanges(const TrunkGroupStates &shown, const TrunkGroupStates &chosen) {
    TrunkGroupChanges changes;
    for (size_t i = 0; i < changes.size(); ++i)
        if (chosen[i] != shown[i])
            changes[i] = chosen[i];
    return changes;
}

RegisterStatus applyPortConfig(SwitchRegisters &registers, const PortConfigChange &change, Clock &clock) {
    const int pairs = pairCount(change.portCount);
    const int chosenChipBits = change.ports.chipBits(change.variant, change.portCount);

    if (change.disable)
        if (const RegisterStatus done = applyDisable(registers, change); !done)
            return done;

    const auto bandwidth = [&](int value, int shift) {
        return encodeBandwidth(value, shift, change.txCode, change.rxCode);
    };
    if (change.txCode || change.rxCode)
        for (int k = 0; k < pairs; ++k)
            if (const RegisterStatus done =
                    modifyChosenHalves(registers, BandwidthControlBase + k, k, chosenChipBits, bandwidth);
                !done)
                return done;

    const auto ability = [&](int value, int shift) {
        return encodeAbility(value, shift, change.abilityCode, change.pauseMode);
    };
    if (change.abilityCode || change.pauseMode) {
        for (int k = 0; k < pairs; ++k)
            if (const RegisterStatus done =
                    modifyChosenHalves(registers, PortAbilityBase + k, k, chosenChipBits, ability);
                !done)
                return done;
        // The switch takes the new abilities on this write.
        if (const RegisterStatus applied = registers.write(ResetControl, ResetControlApply); !applied)
            return applied;
        clock.wait(Clock::Duration(ResetControlSettleMs), portSettingsWaitText());
    }

    if (const TrunkBits trunks = trunkBits(change.trunkGroups); trunks.mask != 0) {
        const RegisterStatus status =
            registers.modify(TrunkEnable, [&](int value) { return (value & ~trunks.mask) | trunks.values; });
        if (!status)
            return status;
    }
    return registerDone();
}

namespace {

const QString kSection = QStringLiteral("Port Config");

// One key of the section and the register it holds.
struct SectionKey {
    QString key;
    int reg;
    bool yieldAfter; // the long runs of pair registers let the window paint
};

// Every key but "Trunk", in file order.
const QList<SectionKey> &registerKeys() {
    static const QList<SectionKey> keys = [] {
        QList<SectionKey> list;
        for (int i = 1; i <= DisableRegisters; ++i)
            list.append({QStringLiteral("Enable_%1").arg(i), PortDisableLow + i - 1, false});
        for (int i = 1; i <= SectionPairs; ++i)
            list.append({QStringLiteral("BandWidth_%1").arg(i), BandwidthControlBase + i - 1, true});
        for (int i = 1; i <= SectionPairs; ++i)
            list.append({QStringLiteral("Speed+Pause_%1").arg(i), PortAbilityBase + i - 1, true});
        return list;
    }();
    return keys;
}

const QString TrunkKey = QStringLiteral("Trunk");

} // namespace

RegisterStatus savePortConfig(SwitchRegisters &from, const IniFile &file, Clock &clock) {
    // Goes on past an unreadable register, whose key keeps what the file
    // held, and reports the first one: the file no longer holds the switch.
    std::optional<RegisterError> firstFailure;
    const auto saveKey = [&](const QString &key, int reg) {
        if (const RegisterValue value = from.read(reg))
            file.writeString(kSection, key, hexNumberText(*value, HexDigits::Lower));
        else if (!firstFailure)
            firstFailure = value.error();
    };
    for (const SectionKey &key : registerKeys()) {
        saveKey(key.key, key.reg);
        if (key.yieldAfter)
            clock.yieldToUi();
    }
    saveKey(TrunkKey, TrunkEnable);
    return firstFailure ? RegisterStatus(*firstFailure) : registerDone();
}

RegisterStatus loadPortConfig(SwitchRegisters &to, const IniFile &file, Clock &clock) {
    // Goes on past a failed write, as the save goes on past a failed read,
    // and reports the first one: the switch does not hold the file.
    std::optional<RegisterError> firstFailure;
    const auto write = [&](int reg, int value) {
        if (const RegisterStatus written = to.write(reg, value); !written && !firstFailure)
            firstFailure = written.error();
    };
    const auto loadKey = [&](const QString &key, int reg) {
        if (const std::optional<int> value = readRegisterValue(file, kSection, key))
            write(reg, *value);
    };
    for (const SectionKey &key : registerKeys()) {
        loadKey(key.key, key.reg);
        if (key.yieldAfter)
            clock.yieldToUi();
    }
    write(ResetControl, ResetControlApply);
    clock.wait(Clock::Duration(ResetControlSettleMs), portSettingsWaitText());
    loadKey(TrunkKey, TrunkEnable);
    return firstFailure ? RegisterStatus(*firstFailure) : registerDone();
}

const ConfigFileSection &portConfigSection() {
    static const RegisterSection section(kSection, savePortConfig, loadPortConfig);
    return section;
}
