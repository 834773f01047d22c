#include "hello_generator.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace {
const Mac kStation{0x02, 0, 0, 0, 0, 0x01};
}

TEST(UnitcastList, AppendsInOrderAndReportsTheCount) {
    UnitcastList list;
    EXPECT_EQ(list.add("00:00:00:00:00:0A", 0x1111), 1);
    EXPECT_EQ(list.add("00:00:00:00:00:0B", 0x2222), 2);
    EXPECT_EQ(list.snapshot(),
              (std::vector<UnitcastEntry>{{Mac{0, 0, 0, 0, 0, 0x0A}, 0x1111}, {Mac{0, 0, 0, 0, 0, 0x0B}, 0x2222}}));
    list.reset();
    EXPECT_TRUE(list.snapshot().empty());
}

TEST(UnitcastList, RejectsBadTextAndAFullList) {
    UnitcastList list;
    for (const char *bad : {"", "00:00:00:00:00", "00-00-00-00-00-00", "000:00:00:00:00:00", "00::00:00:00:00"})
        EXPECT_EQ(list.add(bad, 1), -1) << bad;
    EXPECT_EQ(list.add(nullptr, 1), -1);
    EXPECT_TRUE(list.snapshot().empty());
    for (int i = 1; i <= 40; ++i)
        ASSERT_EQ(list.add("02:00:00:00:00:01", i), i);
    EXPECT_EQ(list.add("02:00:00:00:00:02", 41), -1);
    EXPECT_EQ(list.snapshot().size(), 40u);
}

TEST(HelloCycle, BroadcastFirstThenEachEntryWithItsOwnKey) {
    const std::vector<UnitcastEntry> entries{
        {Mac{0, 0, 0, 0, 0, 3}, 0x0303}, {Mac{0, 0, 0, 0, 0, 1}, 0x0101}, {Mac{0, 0, 0, 0, 0, 2}, 0x0202}};
    const auto frames = helloCycleFrames(kStation, 0xBEEF, entries);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], buildHello(kBroadcastMac, kStation, 0xBEEF));
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(frames[i + 1], buildHello(entries[i].mac, kStation, entries[i].authKey)) << i;
}

TEST(HelloGenerator, StopEndsAPauseAtOnce) {
    HelloGenerator generator(0x1234);
    generator.setInterval(100);
    std::atomic<int> cycles{0};
    std::atomic<int> key{0};
    generator.start([&](int k) {
        key = k;
        ++cycles;
    });
    while (cycles == 0)
        std::this_thread::yield();
    generator.stop(); // would hang for 100 s if the pause ignored it
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(key, 0x1234);
}
