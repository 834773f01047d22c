#include "core/vlan/VlanConfigSection.h"

#include "core/base/NumberText.h"
#include "core/base/Clock.h"
#include "core/vlan/VlanRegisters.h"

#include <array>

using namespace VlanRegister;

namespace {

const QString kSection = QStringLiteral("Vlan Config");

struct SectionKey {
    QString key;
    int reg;
};

// The section's keys, named once for every save and load.
struct SectionKeys {
    std::array<std::array<SectionKey, 3>, Entries> entries;
    std::array<SectionKey, TagModeRegisters> tags;
    std::array<SectionKey, PvidRegisters> pvids;
};

const SectionKeys &sectionKeys() {
    static const SectionKeys keys = [] {
        SectionKeys made;
        for (int entry = 0; entry < Entries; ++entry) {
            const int n = entry + 1;
            made.entries[size_t(entry)] = {{{QStringLiteral("PostList1_%1").arg(n), memberLow(entry)},
                                            {QStringLiteral("PostList2_%1").arg(n), memberHigh(entry)},
                                            {QStringLiteral("VlanId%1").arg(n), vlanId(entry)}}};
        }
        for (int t = 0; t < TagModeRegisters; ++t)
            made.tags[size_t(t)] = {QStringLiteral("PortTag%1").arg(t), TagModeBase + t};
        for (int k = 0; k < PvidRegisters; ++k)
            made.pvids[size_t(k)] = {QStringLiteral("PortVID%1").arg(k), PvidBase + k};
        return made;
    }();
    return keys;
}

// An entry's keys in the order the save writes them.
const std::array<SectionKey, 3> &entrySaveKeys(int entry) { return sectionKeys().entries[size_t(entry)]; }
const SectionKey &tagKey(int t) { return sectionKeys().tags[size_t(t)]; }
const SectionKey &pvidKey(int k) { return sectionKeys().pvids[size_t(k)]; }

RegisterStatus saveKey(SwitchRegisters &from, const IniFile &file, const SectionKey &key) {
    const RegisterValue value = from.read(key.reg);
    if (!value)
        return value.error();
    file.writeString(kSection, key.key, hexNumberText(*value));
    return registerDone();
}

// Writes a key's value to its register when the file holds one.
RegisterStatus writeKey(SwitchRegisters &to, const SectionKey &key, const std::optional<int> &value) {
    return value ? to.write(key.reg, *value) : registerDone();
}

// A loaded table counts as set up by this program, so that no list refresh
// clears it again. A switch with its own controller is never set up by a
// refresh; its system register is left as it is.
RegisterStatus markTableLoaded(SwitchRegisters &to) {
    const RegisterValue system = to.read(System);
    if (!system)
        return system.error();
    if (*system & (ControllerBit | TableInitialisedBit))
        return registerDone();
    return to.write(System, *system | TableInitialisedBit);
}

} // namespace

RegisterStatus saveVlanConfig(SwitchRegisters &from, const IniFile &file, Clock &clock) {
    for (int e = 0; e < Entries; ++e) {
        for (const SectionKey &key : entrySaveKeys(e))
            if (const RegisterStatus saved = saveKey(from, file, key); !saved)
                return saved;
        clock.yieldToUi();
    }
    for (int t = 0; t < TagModeRegisters; ++t)
        if (const RegisterStatus saved = saveKey(from, file, tagKey(t)); !saved)
            return saved;
    for (int k = 0; k < PvidRegisters; ++k) {
        if (const RegisterStatus saved = saveKey(from, file, pvidKey(k)); !saved)
            return saved;
        clock.yieldToUi();
    }
    return registerDone();
}

RegisterStatus loadVlanConfig(SwitchRegisters &to, const IniFile &file, Clock &clock) {
    bool loaded = false; // some key was present
    const auto loadKey = [&](const SectionKey &key, const std::optional<int> &value) {
        loaded = loaded || value;
        return writeKey(to, key, value);
    };
    for (int e = 0; e < Entries; ++e) {
        const std::array<SectionKey, 3> &keys = entrySaveKeys(e);
        const SectionKey &low = keys[0], &high = keys[1], &id = keys[2];
        // All three keys are read before the first write, the VLAN ID first.
        const std::optional<int> idValue = readRegisterValue(file, kSection, id.key);
        const std::optional<int> lowValue = readRegisterValue(file, kSection, low.key);
        const std::optional<int> highValue = readRegisterValue(file, kSection, high.key);
        for (const auto &[key, value] : {std::pair{low, lowValue}, std::pair{high, highValue}, std::pair{id, idValue}})
            if (const RegisterStatus written = loadKey(key, value); !written)
                return written;
        clock.yieldToUi();
    }
    const auto loadFileKey = [&](const SectionKey &key) {
        return loadKey(key, readRegisterValue(file, kSection, key.key));
    };
    for (int t = 0; t < TagModeRegisters; ++t)
        if (const RegisterStatus written = loadFileKey(tagKey(t)); !written)
            return written;
    for (int k = 0; k < PvidRegisters; ++k) {
        if (const RegisterStatus written = loadFileKey(pvidKey(k)); !written)
            return written;
        clock.yieldToUi();
    }
    return loaded ? markTableLoaded(to) : registerDone();
}

const ConfigFileSection &vlanConfigSection() {
    static const RegisterSection section(kSection, saveVlanConfig, loadVlanConfig);
    return section;
}
