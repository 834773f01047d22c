// Golden bytes in both directions for the frames the simulator reads and writes.
#include "Wire.h"

#include <gtest/gtest.h>

using namespace kelvsim;

namespace {

const MacAddress kStation{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const MacAddress kSwitch{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

Frame padded(std::initializer_list<std::uint8_t> head, std::size_t size = kFrameSize) {
    Frame frame(head);
    frame.resize(size, 0);
    return frame;
}

} // namespace

TEST(Wire, SetRequestDecodesKeyHighFirstAndRegisterAndValueLowFirst) {
    const Frame frame = padded({0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x02, 0,    0,    0,    0,    0x01,
                                0x88, 0x99, 0x01, 0x02, 0x12, 0x34, 0x06, 0x00, 0x04, 0x00, 0x00, 0x80});
    const auto request = decodeRequest(frame);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->destination, kSwitch);
    EXPECT_EQ(request->source, kStation);
    EXPECT_EQ(request->opcode, 0x02);
    EXPECT_EQ(request->key, 0x1234);
    EXPECT_EQ(request->reg, 0x0006);
    EXPECT_EQ(request->value, 0x80000004u);
    EXPECT_EQ(request->length, 60u);
    EXPECT_EQ(buildRequest(kSwitch, kStation, Operation::Set, 0x1234, 0x0006, 0x80000004), frame);
}

TEST(Wire, RepliesHaveTheirGoldenBytes) {
    EXPECT_EQ(buildGetReply(kStation, kSwitch, 0x0206, 0xA1B2C3D4),
              padded({0x02, 0,    0,    0,    0, 0x01, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F,
                      0x88, 0x99, 0x01, 0x81, 0, 0,    0x06, 0x02, 0xD4, 0xC3, 0xB2, 0xA1}));
    const Neighbour up{24, {0x02, 0x00, 0x5E, 0x00, 0x00, 0xFE}, 3};
    EXPECT_EQ(buildHelloReply(kStation, kSwitch, up, 0x2426, 0x4B454C56),
              padded({0x02, 0, 0,  0, 0,    0x01, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x88, 0x99, 0x01, 0x80,
                      0,    0, 24, 3, 0x02, 0x00, 0x5E, 0x00, 0x00, 0xFE, 0x26, 0x24, 0x56, 0x4C, 0x45, 0x4B}));
}

TEST(Wire, OnlyRequestsOfTheProtocolAreDecoded) {
    const Frame get = buildRequest(kSwitch, kStation, Operation::Get, 0x1234, 0x0100);
    Frame reply = get, otherType = get, otherProtocol = get;
    reply[15] = 0x81;
    otherType[13] = 0x98;
    otherProtocol[14] = 0x02;
    EXPECT_FALSE(decodeRequest(reply));
    EXPECT_FALSE(decodeRequest(otherType));
    EXPECT_FALSE(decodeRequest(otherProtocol));
    EXPECT_FALSE(decodeRequest(std::span(get).first(17)));
    // Short and long requests are decoded with their length, for the caller to judge.
    EXPECT_EQ(decodeRequest(std::span(get).first(20))->length, 20u);
    EXPECT_EQ(decodeRequest(std::span(get).first(20))->value, 0u);
}
