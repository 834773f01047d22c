#include "hexparse.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using kelv::atoHexStr;
using kelv::hexStrToInt;

struct MacTextCase {
    const char *text;
    int count;
    int expected;
    std::array<std::uint8_t, 6> bytes; // checked when expected == 0
};

class AtoHexStr : public ::testing::TestWithParam<MacTextCase> {};

TEST_P(AtoHexStr, Parses) {
    const MacTextCase &c = GetParam();
    std::array<std::uint8_t, 8> out;
    out.fill(0xEE);
    EXPECT_EQ(atoHexStr(c.text, out.data(), c.count), c.expected) << c.text;
    if (c.expected == 0) {
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(out[i], c.bytes[i]) << c.text << " byte " << i;
    }
    for (std::size_t i = static_cast<std::size_t>(c.count); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << c.text << ": wrote past count";
}

INSTANTIATE_TEST_SUITE_P(
    Table, AtoHexStr,
    ::testing::Values(MacTextCase{"00:1A:2B:3C:4D:5E", 6, 0, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
                      MacTextCase{"1:2:3:4:5:6", 6, 0, {1, 2, 3, 4, 5, 6}},
                      MacTextCase{"ff:Fe:0a:A0:9:f", 6, 0, {0xFF, 0xFE, 0x0A, 0xA0, 0x09, 0x0F}},
                      MacTextCase{"0g:01:02:03:04:05", 6, 0, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05}},
                      MacTextCase{"zz:1z:02:03:04:05", 6, 0, {0x00, 0x10, 0x02, 0x03, 0x04, 0x05}},
                      MacTextCase{"01:02:03:04:05", 6, -1, {}}, MacTextCase{"01:02:03:04:05:06:07", 6, -1, {}},
                      MacTextCase{"01:02:03:04:05:06:07:08:09:0a:0b", 6, -1, {}},
                      MacTextCase{"001:02:03:04:05:06", 6, -2, {}}, MacTextCase{"01:02:03:04:05:006", 6, -2, {}},
                      MacTextCase{"01:02:003", 6, -1, {}}, // the group count is judged before the last group
                      MacTextCase{"01::03:04:05:06", 6, -3, {}}, MacTextCase{"01:02:03:04:05:", 6, -3, {}},
                      MacTextCase{":02:03:04:05:06", 6, -3, {}}, MacTextCase{"01-02-03-04-05-06", 6, -1, {}},
                      MacTextCase{"01:02:03:04:05:0 6", 6, -1, {}}, MacTextCase{"", 6, -1, {}},
                      MacTextCase{"ab", 1, 0, {0xAB}}));

TEST(AtoHexStr, NullArgumentsFail) {
    std::uint8_t out[6];
    EXPECT_EQ(atoHexStr(nullptr, out, 6), -1);
    EXPECT_EQ(atoHexStr("1:2:3:4:5:6", nullptr, 6), -1);
}

struct HexCase {
    const char *text;
    int expected;
    std::uint32_t value;
};

class HexStrToInt : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexStrToInt, Parses) {
    const HexCase &c = GetParam();
    std::uint32_t value = 0xDEAD;
    EXPECT_EQ(hexStrToInt(c.text, &value), c.expected) << c.text;
    EXPECT_EQ(value, c.expected == 0 ? c.value : 0xDEADu) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, HexStrToInt,
                         ::testing::Values(HexCase{"0x", -1, 0}, HexCase{"0X1f", 0, 31}, HexCase{"0x1F", 0, 31},
                                           HexCase{"1x1f", -1, 0}, HexCase{"0y1f", -1, 0}, HexCase{"x1f", -1, 0},
                                           HexCase{"0xg1", 0, 1}, HexCase{"0xFFFFFFFF", 0, 0xFFFFFFFFu},
                                           HexCase{"0x123456789", 0, 0x23456789u}));
