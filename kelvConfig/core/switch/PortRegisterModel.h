// Per-port registers of the switch chip: where a port's fields live, how to
// decode and re-encode them, and the texts the port pages show for them.
//
// Everything here is pure: the pages read and write the registers, these
// functions only turn values into fields and texts and back. Register values
// are the library's ints; only their low 16 bits carry port fields, and every
// encode function leaves all bits outside the replaced field as they were.
//
// Ports are numbered twice. A user port index u (0..23 = ports "1".."24",
// 24/25 = "G1"/"G2") is what the user sees; registers are laid out by chip
// port index c. Translating between the two is the port map's job, which
// lives outside this model: functions that need it take it as a parameter.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace PortRegister {

constexpr int MaxPorts = 26; // 24 Fast Ethernet ports plus G1 and G2
constexpr int TrunkGroupCount = 8;

// Register addresses. Pair registers are indexed by k = chip port / 2.
constexpr int ResetControl = 0x0000;
constexpr int GigabitInterface = 0x0100;
constexpr int BandwidthControlBase = 0x020A;
constexpr int TrunkEnable = 0x0307;
constexpr int PortDisableLow = 0x0608;
constexpr int PortDisableHigh = 0x0609;
constexpr int PortAbilityBase = 0x060A;
constexpr int PortStatusBase = 0x0619;

// Bits of the gigabit interface register: 0 = copper (GMII), 1 = fibre (TBI).
constexpr int G1InterfaceBit = 2;
constexpr int G2InterfaceBit = 3;

// Value written to ResetControl after port abilities changed; the switch
// needs this long before it answers again.
constexpr int ResetControlApply = 0x0001;
constexpr int ResetControlSettleMs = 3000;
// A register that is written only (a command, not a setting): what it
// reads is no value to compare or to restore.
constexpr bool isWrittenOnly(int reg) { return reg == ResetControl; }

// Port type values of portTypeText.
enum PortType { PortTypeGmii = 0, PortTypeTbi = 1, PortTypeFastEthernet = 3 };

} // namespace PortRegister

// Where a chip port lives in a pair register: pair index k and the shift of
// its half (0 = low byte for an even chip port, 8 = high byte for an odd one).
struct PairSlot {
    int pairIndex;
    int shift;
    bool operator==(const PairSlot &) const = default;
};

// Where a chip port lives in a two-register bit set (such as port disable):
// register 0 holds chip ports 0-15, register 1 chip ports 16-25.
struct BitSlot {
    int registerOffset;
    int bit;
    bool operator==(const BitSlot &) const = default;
};

struct BandwidthCodes {
    int rx;
    int tx;
    bool operator==(const BandwidthCodes &) const = default;
};

struct PortAbility {
    int abilityCode; // 5 bits, speed and duplex advertised
    int pauseMode;   // 2 bits, see pauseText
    bool operator==(const PortAbility &) const = default;
};

struct PortStatus {
    int speedCode; // 0 = 10M, 1 = 100M, 2 = 1000M, 3 = not available
    bool fullDuplex;
    bool linkUp;
    bool flowControl;
    bool operator==(const PortStatus &) const = default;
};

// Trunk group (1..8) of every chip port, or none.
using TrunkGroup = std::optional<int>;
using TrunkGroupsByChipPort = std::array<TrunkGroup, PortRegister::MaxPorts>;

// Turns a chip port index into a user port index under the switch's port map.
using ChipToUserPort = std::function<int(int chipPort)>;

// "1".."24" for u = 0..23, "G1", "G2" for u = 24, 25.
QString portLabel(int userPort);
// A user port number of a switch as the user reads it: "1".."24", "G1" for
// 25, "G2" for 26; any other number as it is.
QString portNumberLabel(int number);

PairSlot pairSlot(int chipPort);
BitSlot portBitSlot(int chipPort);

BandwidthCodes decodeBandwidth(int value, int shift);
// Replaces the Tx and/or Rx code of one half; an absent code leaves its field
// as it was. Codes are cut to their 3 bits so they cannot spill into
// neighbouring fields.
int encodeBandwidth(int value, int shift, std::optional<int> txCode, std::optional<int> rxCode);

PortAbility decodeAbility(int value, int shift);
int encodeAbility(int value, int shift, std::optional<int> abilityCode, std::optional<int> pauseMode);

PortStatus decodePortStatus(int value, int shift);

int setPortBit(int value, int bit, bool on);

TrunkGroupsByChipPort trunkGroups(int trunkEnableValue);

// Chip ports switched together by one trunk group (1..8); empty for others.
std::vector<int> trunkGroupChipPorts(int group);

// Ability code written for an item of the "Speed Advertised" list
// (0 "10 Half" .. 4 "1000 Full"); none for an index outside the list.
std::optional<int> abilityCodeForChoice(int itemIndex);

// Texts of the port lists. Values outside a field's range give an empty text.
QString bandwidthText(int code);
QString abilityText(int abilityCode);
QString pauseText(int pauseMode);
QString speedDuplexText(int speedCode, bool fullDuplex);
QString portTypeText(int portType);
QString trunkText(TrunkGroup group);

// Items of the "config port" dialog's bandwidth lists; the item index is the code.
QString bandwidthChoiceText(int code);

// Label of a trunk group's check box, naming its ports as user port numbers.
QString trunkLabel(int group, const ChipToUserPort &chipToUserPort);
