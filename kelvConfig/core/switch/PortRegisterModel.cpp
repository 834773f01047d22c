#include "core/switch/PortRegisterModel.h"

namespace {

// Field masks within one half of a pair register.
constexpr int RxMask = 0x07;
constexpr int TxShift = 4;
constexpr int TxMask = 0x07;
constexpr int AbilityMask = 0x1F;
constexpr int PauseShift = 5;
constexpr int PauseMask = 0x03;
constexpr int SpeedMask = 0x03;
constexpr int DuplexBit = 2;
constexpr int LinkBit = 4;
constexpr int FlowControlBit = 5;

constexpr int PortsPerBitRegister = 16;

int field(int value, int shift, int fieldShift, int mask) { return (value >> (shift + fieldShift)) & mask; }

bool bit(int value, int shift, int bitNumber) { return field(value, shift, bitNumber, 1) != 0; }

int replaceField(int value, int shift, int fieldShift, int mask, std::optional<int> newField) {
    if (!newField)
        return value;
    const int at = shift + fieldShift;
    return (value & ~(mask << at)) | ((*newField & mask) << at);
}

struct TrunkGroupPorts {
    int firstChipPort;
    int count;
};

// Group g (1..8) at index g-1; its enable bit is bit g-1 of the trunk register.
constexpr std::array<TrunkGroupPorts, PortRegister::TrunkGroupCount> trunkGroupTable{{
    {0, 2},
    {2, 2},
    {4, 4},
    {8, 4},
    {12, 4},
    {16, 4},
    {20, 4},
    {24, 2},
}};

template <std::size_t N>
QString textAt(const std::array<const char *, N> &texts, int index) {
    if (index < 0 || index >= static_cast<int>(N))
        return {};
    return QString::fromLatin1(texts[index]);
}

} // namespace

QString portLabel(int userPort) {
    const int number = userPort + 1;
    return number < 25 ? QString::number(number) : QStringLiteral("G%1").arg(number - 24);
}

QString portNumberLabel(int number) {
    return number >= 1 && number <= PortRegister::MaxPorts ? portLabel(number - 1) : QString::number(number);
}

PairSlot pairSlot(int chipPort) { return {chipPort / 2, chipPort % 2 == 0 ? 0 : 8}; }

BitSlot portBitSlot(int chipPort) { return {chipPort / PortsPerBitRegister, chipPort % PortsPerBitRegister}; }

BandwidthCodes decodeBandwidth(int value, int shift) {
    return {field(value, shift, 0, RxMask), field(value, shift, TxShift, TxMask)};
}

int encodeBandwidth(int value, int shift, std::optional<int> txCode, std::optional<int> rxCode) {
    value = replaceField(value, shift, TxShift, TxMask, txCode);
    return replaceField(value, shift, 0, RxMask, rxCode);
}

PortAbility decodeAbility(int value, int shift) {
    return {field(value, shift, 0, AbilityMask), field(value, shift, PauseShift, PauseMask)};
}

int encodeAbility(int value, int shift, std::optional<int> abilityCode, std::optional<int> pauseMode) {
    value = replaceField(value, shift, 0, AbilityMask, abilityCode);
    return replaceField(value, shift, PauseShift, PauseMask, pauseMode);
}

PortStatus decodePortStatus(int value, int shift) {
    return {field(value, shift, 0, SpeedMask), bit(value, shift, DuplexBit), bit(value, shift, LinkBit),
            bit(value, shift, FlowControlBit)};
}

int setPortBit(int value, int bitNumber, bool on) { return on ? value | (1 << bitNumber) : value & ~(1 << bitNumber); }

TrunkGroupsByChipPort trunkGroups(int trunkEnableValue) {
    TrunkGroupsByChipPort groups{};
    for (int group = 1; group <= PortRegister::TrunkGroupCount; ++group) {
        if (!(trunkEnableValue & (1 << (group - 1))))
            continue;
        for (int chipPort : trunkGroupChipPorts(group))
            groups[chipPort] = group;
    }
    return groups;
}

std::vector<int> trunkGroupChipPorts(int group) {
    if (group < 1 || group > PortRegister::TrunkGroupCount)
        return {};
    const TrunkGroupPorts &ports = trunkGroupTable[group - 1];
    std::vector<int> chipPorts;
    for (int i = 0; i < ports.count; ++i)
        chipPorts.push_back(ports.firstChipPort + i);
    return chipPorts;
}

std::optional<int> abilityCodeForChoice(int itemIndex) {
    // Each choice advertises everything below it as well.
    constexpr std::array<int, 5> codes{0x01, 0x03, 0x07, 0x0F, 0x1F};
    if (itemIndex < 0 || itemIndex >= static_cast<int>(codes.size()))
        return std::nullopt;
    return codes[itemIndex];
}

QString bandwidthText(int code) {
    static constexpr std::array<const char *, 8> texts{"no",     "128k bps", "256k bps", "512k bps",
                                                       "1M bps", "2M bps",   "4M bps",   "8M bps"};
    return textAt(texts, code);
}

QString bandwidthChoiceText(int code) {
    static constexpr std::array<const char *, 8> texts{"no",     "128K bps", "256K bps", "512K bps",
                                                       "1M bps", "2M bps",   "4M bps",   "8M bps"};
    return textAt(texts, code);
}

QString abilityText(int abilityCode) {
    // The widest fully advertised set wins; a gap below a bit disqualifies it.
    struct Rule {
        int mask;
        const char *text;
    };
    static constexpr std::array<Rule, 5> rules{{
        {0x1F, "1000M Full"},
        {0x0F, "100M Full"},
        {0x07, "100M Half"},
        {0x03, "10M Full"},
        {0x01, "10M Half"},
    }};
    for (const Rule &rule : rules) {
        if ((abilityCode & rule.mask) == rule.mask)
            return QString::fromLatin1(rule.text);
    }
    return QStringLiteral("none");
}

QString pauseText(int pauseMode) {
    static constexpr std::array<const char *, 4> texts{"none", "Asymmetric to LinkPartner", "Symmetric",
                                                       "Asymmetric to LocalDevice"};
    return textAt(texts, pauseMode);
}

QString speedDuplexText(int speedCode, bool fullDuplex) {
    static constexpr std::array<const char *, 4> speeds{"10M ", "100M ", "1000M ", "NA "};
    const QString speed = textAt(speeds, speedCode);
    if (speed.isEmpty())
        return {};
    return speed + (fullDuplex ? QStringLiteral("Full") : QStringLiteral("Half"));
}

QString portTypeText(int portType) {
    switch (portType) {
    case PortRegister::PortTypeGmii: return QStringLiteral("1000TX(GMII)");
    case PortRegister::PortTypeTbi: return QStringLiteral("1000FX(TBI)");
    case PortRegister::PortTypeFastEthernet: return QStringLiteral("10/100TX");
    default: return {};
    }
}

QString trunkText(TrunkGroup group) { return group ? QStringLiteral("trunk%1").arg(*group) : QStringLiteral("None"); }

QString trunkLabel(int group, const ChipToUserPort &chipToUserPort) {
    if (group == PortRegister::TrunkGroupCount)
        return QStringLiteral("Trunk8 (port G1,G2)");
    const std::vector<int> chipPorts = trunkGroupChipPorts(group);
    if (chipPorts.empty())
        return {};
    QStringList portNumbers;
    for (int chipPort : chipPorts)
        portNumbers << QString::number(chipToUserPort(chipPort) + 1);
    return QStringLiteral("Trunk%1 (port %2)").arg(group).arg(portNumbers.join(QLatin1Char(',')));
}
