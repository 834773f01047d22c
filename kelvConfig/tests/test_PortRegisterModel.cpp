// Port register model: decoding, read-modify-write encoding and list texts,
// as one table of cases. Every case renders its result as text so that a
// failure shows the whole value next to the expected one.
#include "core/switch/PortRegisterModel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string hex(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(value));
    return buffer;
}

std::string text(const QString &s) { return '"' + s.toStdString() + '"'; }

std::string str(BandwidthCodes c) { return "rx " + std::to_string(c.rx) + " tx " + std::to_string(c.tx); }

std::string str(PortAbility a) { return "ability " + hex(a.abilityCode) + " pause " + std::to_string(a.pauseMode); }

std::string str(PortStatus s) {
    return "speed " + std::to_string(s.speedCode) + (s.fullDuplex ? " full" : " half") + (s.linkUp ? " up" : " down") +
           (s.flowControl ? " flow" : " noflow");
}

std::string str(PairSlot p) { return "pair " + std::to_string(p.pairIndex) + " shift " + std::to_string(p.shift); }

std::string str(BitSlot b) { return "register " + std::to_string(b.registerOffset) + " bit " + std::to_string(b.bit); }

std::string str(std::optional<int> code) { return code ? hex(*code) : "none"; }

// Chip port -> group number, listing only the ports that are in a group.
std::string str(const TrunkGroupsByChipPort &groups) {
    std::string out;
    for (int chipPort = 0; chipPort < PortRegister::MaxPorts; ++chipPort) {
        if (groups[chipPort])
            out += std::to_string(chipPort) + ":" + std::to_string(*groups[chipPort]) + " ";
    }
    return out.empty() ? "all none" : out;
}

int identityMap(int chipPort) { return chipPort; }

// A port-map variant that swaps each even chip port with its odd neighbour.
int swapNeighbours(int chipPort) { return chipPort < 24 ? chipPort ^ 1 : chipPort; }

struct Case {
    const char *what;
    std::function<std::string()> actual;
    std::string expected;
};

const std::vector<Case> cases = {
    // Locating a port
    {"pairSlot even chip port", [] { return str(pairSlot(0)); }, "pair 0 shift 0"},
    {"pairSlot odd chip port G2", [] { return str(pairSlot(25)); }, "pair 12 shift 8"},
    {"portBitSlot last of low register", [] { return str(portBitSlot(15)); }, "register 0 bit 15"},
    {"portBitSlot first of high register", [] { return str(portBitSlot(16)); }, "register 1 bit 0"},
    {"portBitSlot G2", [] { return str(portBitSlot(25)); }, "register 1 bit 9"},

    // Bandwidth control
    {"decodeBandwidth low half", [] { return str(decodeBandwidth(0x7531, 0)); }, "rx 1 tx 3"},
    {"decodeBandwidth high half", [] { return str(decodeBandwidth(0x7531, 8)); }, "rx 5 tx 7"},
    {"decodeBandwidth ignores bits 3 and 7", [] { return str(decodeBandwidth(0x8888, 0)); }, "rx 0 tx 0"},
    {"encodeBandwidth Tx only, high half", [] { return hex(encodeBandwidth(0xFFFF, 8, 2, std::nullopt)); }, "0xAFFF"},
    {"encodeBandwidth Rx only, low half", [] { return hex(encodeBandwidth(0x0000, 0, std::nullopt, 6)); }, "0x0006"},
    {"encodeBandwidth keeps the other port and bits 3, 7", [] { return hex(encodeBandwidth(0x8F8F, 8, 0, 0)); },
     "0x888F"},
    {"encodeBandwidth without codes changes nothing",
     [] { return hex(encodeBandwidth(0x1234, 0, std::nullopt, std::nullopt)); }, "0x1234"},
    {"encodeBandwidth cuts an oversized code to its field",
     [] { return hex(encodeBandwidth(0x0000, 0, 9, std::nullopt)); }, "0x0010"},
    {"encodeBandwidth keeps bits above 16", [] { return hex(encodeBandwidth(0x10000, 0, 1, 1)); }, "0x10011"},

    // Port ability
    {"encodeAbility both fields, high half", [] { return hex(encodeAbility(0x0000, 8, 0x0F, 2)); }, "0x4F00"},
    {"encodeAbility ability only keeps pause and bit 7",
     [] { return hex(encodeAbility(0xFFFF, 0, 0x00, std::nullopt)); }, "0xFFE0"},
    {"encodeAbility pause only keeps ability and bit 7", [] { return hex(encodeAbility(0xFFFF, 8, std::nullopt, 0)); },
     "0x9FFF"},
    {"decodeAbility loaded value, chip port 0", [] { return str(decodeAbility(0x4F0F, 0)); }, "ability 0x000F pause 0"},
    {"decodeAbility loaded value, chip port 1", [] { return str(decodeAbility(0x4F0F, 8)); }, "ability 0x000F pause 2"},
    {"abilityCodeForChoice 10 Half", [] { return str(abilityCodeForChoice(0)); }, "0x0001"},
    {"abilityCodeForChoice 10 Full", [] { return str(abilityCodeForChoice(1)); }, "0x0003"},
    {"abilityCodeForChoice 100 Half", [] { return str(abilityCodeForChoice(2)); }, "0x0007"},
    {"abilityCodeForChoice 100 Full", [] { return str(abilityCodeForChoice(3)); }, "0x000F"},
    {"abilityCodeForChoice 1000 Full", [] { return str(abilityCodeForChoice(4)); }, "0x001F"},
    {"abilityCodeForChoice no selection", [] { return str(abilityCodeForChoice(-1)); }, "none"},
    {"abilityCodeForChoice past the list", [] { return str(abilityCodeForChoice(5)); }, "none"},

    // Port status
    {"decodePortStatus all set, high half", [] { return str(decodePortStatus(0x3500, 8)); }, "speed 1 full up flow"},
    {"decodePortStatus ignores bits 3, 6, 7", [] { return str(decodePortStatus(0x00C8, 0)); },
     "speed 0 half down noflow"},
    {"decodePortStatus speed 3 half", [] { return str(decodePortStatus(0x0013, 0)); }, "speed 3 half up noflow"},

    // Bit registers
    {"setPortBit clears", [] { return hex(setPortBit(0xFFFF, 3, false)); }, "0xFFF7"},
    {"setPortBit sets", [] { return hex(setPortBit(0x0000, 15, true)); }, "0x8000"},
    {"setPortBit already set", [] { return hex(setPortBit(0x0001, 0, true)); }, "0x0001"},

    // Trunk groups
    {"trunkGroups groups 4 and 8", [] { return str(trunkGroups(0x0088)); }, "8:4 9:4 10:4 11:4 24:8 25:8 "},
    {"trunkGroups ignores bits 8-15", [] { return str(trunkGroups(0xFF00)); }, "all none"},
    {"trunkGroups group 1", [] { return str(trunkGroups(0x0001)); }, "0:1 1:1 "},
    {"trunkText none", [] { return text(trunkText(std::nullopt)); }, "\"None\""},
    {"trunkText group", [] { return text(trunkText(3)); }, "\"trunk3\""},
    {"trunkLabel group 1, identity", [] { return text(trunkLabel(1, identityMap)); }, "\"Trunk1 (port 1,2)\""},
    {"trunkLabel group 3, identity", [] { return text(trunkLabel(3, identityMap)); }, "\"Trunk3 (port 5,6,7,8)\""},
    {"trunkLabel group 8 is fixed", [] { return text(trunkLabel(8, swapNeighbours)); }, "\"Trunk8 (port G1,G2)\""},
    {"trunkLabel group 1, swapped neighbours", [] { return text(trunkLabel(1, swapNeighbours)); },
     "\"Trunk1 (port 2,1)\""},
    {"trunkLabel group 7, swapped neighbours", [] { return text(trunkLabel(7, swapNeighbours)); },
     "\"Trunk7 (port 22,21,24,23)\""},
    {"trunkLabel no such group", [] { return text(trunkLabel(9, identityMap)); }, "\"\""},

    // List texts
    {"portLabel first", [] { return text(portLabel(0)); }, "\"1\""},
    {"portLabel 24", [] { return text(portLabel(23)); }, "\"24\""},
    {"portLabel G1", [] { return text(portLabel(24)); }, "\"G1\""},
    {"portLabel G2", [] { return text(portLabel(25)); }, "\"G2\""},
    {"bandwidthText no limit", [] { return text(bandwidthText(0)); }, "\"no\""},
    {"bandwidthText lower-case k", [] { return text(bandwidthText(1)); }, "\"128k bps\""},
    {"bandwidthText top code", [] { return text(bandwidthText(7)); }, "\"8M bps\""},
    {"bandwidthText out of range", [] { return text(bandwidthText(8)); }, "\"\""},
    {"bandwidthChoiceText upper-case K", [] { return text(bandwidthChoiceText(3)); }, "\"512K bps\""},
    {"abilityText 1000M Full", [] { return text(abilityText(0x1F)); }, "\"1000M Full\""},
    {"abilityText 100M Full", [] { return text(abilityText(0x0F)); }, "\"100M Full\""},
    {"abilityText 100M Half", [] { return text(abilityText(0x07)); }, "\"100M Half\""},
    {"abilityText gap below bit 3", [] { return text(abilityText(0x0B)); }, "\"10M Full\""},
    {"abilityText gap below bit 2", [] { return text(abilityText(0x05)); }, "\"10M Half\""},
    {"abilityText nothing", [] { return text(abilityText(0x00)); }, "\"none\""},
    {"abilityText all but bit 0", [] { return text(abilityText(0x1E)); }, "\"none\""},
    {"pauseText none", [] { return text(pauseText(0)); }, "\"none\""},
    {"pauseText mode 1", [] { return text(pauseText(1)); }, "\"Asymmetric to LinkPartner\""},
    {"pauseText mode 2", [] { return text(pauseText(2)); }, "\"Symmetric\""},
    {"pauseText mode 3", [] { return text(pauseText(3)); }, "\"Asymmetric to LocalDevice\""},
    {"speedDuplexText NA keeps its blank", [] { return text(speedDuplexText(3, false)); }, "\"NA Half\""},
    {"speedDuplexText 100M Full", [] { return text(speedDuplexText(1, true)); }, "\"100M Full\""},
    {"speedDuplexText 10M Half", [] { return text(speedDuplexText(0, false)); }, "\"10M Half\""},
    {"speedDuplexText 1000M Full", [] { return text(speedDuplexText(2, true)); }, "\"1000M Full\""},
    {"portTypeText GMII", [] { return text(portTypeText(0)); }, "\"1000TX(GMII)\""},
    {"portTypeText TBI", [] { return text(portTypeText(1)); }, "\"1000FX(TBI)\""},
    {"portTypeText Fast Ethernet", [] { return text(portTypeText(3)); }, "\"10/100TX\""},
    {"portTypeText unknown", [] { return text(portTypeText(2)); }, "\"\""},
};

TEST(PortRegisterModel, TableOfCases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual(), c.expected);
    }
}

} // namespace
