#include "wire.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kelv;

namespace {

const Mac kSwitch{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const Mac kStation{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

Frame expectedHeader(const Mac &dst, std::uint8_t opcode, std::uint8_t keyHigh, std::uint8_t keyLow) {
    Frame f{};
    std::copy(dst.begin(), dst.end(), f.begin());
    std::copy(kStation.begin(), kStation.end(), f.begin() + 6);
    f[12] = 0x88;
    f[13] = 0x99;
    f[14] = 0x01;
    f[15] = opcode;
    f[16] = keyHigh;
    f[17] = keyLow;
    return f;
}

// A reply as a switch would send it.
Frame reply(std::uint8_t opcode, std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    Frame f = expectedHeader(kStation, opcode, 0, 0);
    std::copy(kSwitch.begin(), kSwitch.end(), f.begin() + 6);
    for (auto [offset, value] : bytes)
        f[static_cast<std::size_t>(offset)] = value;
    return f;
}

} // namespace

TEST(WireBuild, BroadcastHelloCarriesKeyHighByteFirst) {
    EXPECT_EQ(buildHello(kBroadcastMac, kStation, 0xABCD), expectedHeader(kBroadcastMac, 0x00, 0xAB, 0xCD));
}

TEST(WireBuild, GetPutsRegisterLowByteFirst) {
    Frame want = expectedHeader(kSwitch, 0x01, 0x12, 0x34);
    want[18] = 0x06;
    want[19] = 0x02;
    EXPECT_EQ(buildGet(kSwitch, kStation, 0x1234, 0x0206), want);
}

TEST(WireBuild, SetPutsValueLowByteFirst) {
    Frame want = expectedHeader(kSwitch, 0x02, 0x12, 0x34);
    want[18] = 0x06;
    want[19] = 0x00;
    want[20] = 0x04;
    EXPECT_EQ(buildSet(kSwitch, kStation, 0x1234, 0x0006, 4), want);

    want[18] = 0xCD;
    want[19] = 0xAB;
    want[20] = 0x78;
    want[21] = 0x56;
    want[22] = 0x34;
    want[23] = 0x12;
    EXPECT_EQ(buildSet(kSwitch, kStation, 0x1234, 0x1ABCD, 0x12345678), want) << "register keeps its low 16 bits";
}

TEST(WireBuild, KeyAndValueUseTheirLowBits) {
    const Frame f = buildSet(kSwitch, kStation, 0x7FFF1234, 0x0100, -1);
    EXPECT_EQ(f[16], 0x12);
    EXPECT_EQ(f[17], 0x34);
    EXPECT_EQ(f[20], 0xFF);
    EXPECT_EQ(f[23], 0xFF);
}

TEST(WireAccept, HelloReplyDecodesEveryField) {
    const Mac uplink{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    Frame f = reply(0x80, {{18, 3}, {19, 25}, {26, 0x34}, {27, 0x12}, {28, 0x78}, {29, 0x56}, {30, 0x34}, {31, 0x12}});
    std::copy(uplink.begin(), uplink.end(), f.begin() + 20);
    const HelloReply want{kSwitch, 3, 25, uplink, 0x1234, 0x12345678u};
    EXPECT_EQ(std::get<HelloReply>(acceptFrame(f.data(), f.size())), want);
}

TEST(WireAccept, GetReplyDecodesRegisterAndValue) {
    const Frame f = reply(0x81, {{18, 0x06}, {19, 0x02}, {20, 0xEF}, {21, 0xBE}, {22, 0xAD}, {23, 0xDE}});
    EXPECT_EQ(std::get<GetReply>(acceptFrame(f.data(), f.size())), (GetReply{kSwitch, 0x0206, 0xDEADBEEFu}));
}

struct AcceptCase {
    const char *name;
    std::uint8_t opcode;
    int changedOffset; // -1: none
    std::uint8_t changedValue;
    std::size_t length;
    int expected; // variant index: 0 dropped, 1 hello, 2 get
};

class WireAcceptRules : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(WireAcceptRules, Apply) {
    const AcceptCase &c = GetParam();
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(c.length, kFrameSize), 0);
    const Frame f = reply(c.opcode, {});
    std::copy(f.begin(), f.end(), bytes.begin());
    if (c.changedOffset >= 0)
        bytes[static_cast<std::size_t>(c.changedOffset)] = c.changedValue;
    EXPECT_EQ(acceptFrame(bytes.data(), c.length).index(), static_cast<std::size_t>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WireAcceptRules,
    ::testing::Values(
        AcceptCase{"HelloReply", 0x80, -1, 0, 60, 1}, AcceptCase{"GetReply", 0x81, -1, 0, 60, 2},
        AcceptCase{"SetReplyIgnored", 0x82, -1, 0, 60, 0}, AcceptCase{"Opcode83Ignored", 0x83, -1, 0, 60, 0},
        AcceptCase{"Opcode84IsHello", 0x84, -1, 0, 60, 1}, AcceptCase{"OpcodeFCIsHello", 0xFC, -1, 0, 60, 1},
        AcceptCase{"OpcodeFDIsGet", 0xFD, -1, 0, 60, 2}, AcceptCase{"RequestHelloIgnored", 0x00, -1, 0, 60, 0},
        AcceptCase{"RequestGetIgnored", 0x01, -1, 0, 60, 0},
        AcceptCase{"FrameWithChecksum64Ignored", 0x80, -1, 0, 64, 0}, AcceptCase{"Frame63Ignored", 0x81, -1, 0, 63, 0},
        AcceptCase{"Frame59Ignored", 0x81, -1, 0, 59, 0}, AcceptCase{"EmptyIgnored", 0x81, -1, 0, 0, 0},
        AcceptCase{"WrongEtherTypeHigh", 0x81, 12, 0x08, 60, 0}, AcceptCase{"WrongEtherTypeLow", 0x81, 13, 0x00, 60, 0},
        AcceptCase{"WrongProtocol", 0x81, 14, 0x02, 60, 0}, AcceptCase{"DestinationNotExamined", 0x81, 0, 0x77, 60, 2},
        AcceptCase{"KeyNotExamined", 0x80, 16, 0x99, 60, 1}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(WireAccept, NullDataIsDropped) { EXPECT_EQ(acceptFrame(nullptr, 60).index(), 0u); }
