#include "databases.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kelv;

namespace {

Mac mac(std::uint8_t last, std::uint8_t first = 0x02) { return Mac{first, 0, 0, 0, 0, last}; }

// A clock the test moves by hand.
struct FakeClock {
    std::int64_t now = 1000;
    Clock clock() {
        return [this] { return now; };
    }
};

std::vector<Mac> switchOrder(const SwitchDatabase &db) {
    std::vector<Mac> macs;
    for (int i = 0; i < db.count(); ++i)
        macs.push_back(db.entry(i)->first.mac);
    return macs;
}

} // namespace

TEST(SwitchDatabase, KeepsRecordsSortedByMac) {
    FakeClock t;
    SwitchDatabase db(t.clock());
    db.insert(mac(2), 1, 1);
    db.insert(mac(1), 1, 1);
    db.insert(mac(0x01, 0x00), 1, 1); // smaller in the first byte
    db.insert(mac(0xFF, 0x01), 1, 1);
    EXPECT_EQ(switchOrder(db), (std::vector<Mac>{mac(0x01, 0x00), mac(0xFF, 0x01), mac(1), mac(2)}));
}

TEST(SwitchDatabase, KnownSwitchIsRefreshedInPlace) {
    FakeClock t;
    SwitchDatabase db(t.clock());
    db.insert(mac(1), 0x10, 0x20);
    t.now += 7;
    EXPECT_EQ(db.entry(0)->second, 7) << "age grows while the switch is silent";
    db.insert(mac(1), 0x11, 0x21);
    ASSERT_EQ(db.count(), 1);
    const auto [record, age] = *db.entry(0);
    EXPECT_EQ(record.chipId, 0x11);
    EXPECT_EQ(record.vendorId, 0x21);
    EXPECT_EQ(age, 0);
}

TEST(SwitchDatabase, FullTableIgnoresNewSwitchesButRefreshesKnownOnes) {
    FakeClock t;
    SwitchDatabase db(t.clock());
    for (int i = 0; i < 128; ++i)
        db.insert(Mac{0x02, 0, 0, 0, static_cast<std::uint8_t>(i), 0x10}, i, 0);
    ASSERT_EQ(db.count(), 128);
    db.insert(Mac{0x00, 0, 0, 0, 0, 0}, 999, 0); // would sort first
    EXPECT_EQ(db.count(), 128);
    EXPECT_EQ(db.entry(0)->first.chipId, 0);
    db.insert(Mac{0x02, 0, 0, 0, 127, 0x10}, 4242, 0);
    EXPECT_EQ(db.entry(127)->first.chipId, 4242);
}

TEST(SwitchDatabase, BadIndexGivesNothing) {
    SwitchDatabase db;
    db.insert(mac(1), 1, 1);
    for (int index : {-1, 1, 128, 1 << 30})
        EXPECT_FALSE(db.entry(index)) << index;
    db.clear();
    EXPECT_EQ(db.count(), 0);
    EXPECT_FALSE(db.entry(0));
}

TEST(LinkDatabase, SortedByUplinkMacThenPort) {
    LinkDatabase db;
    db.insert(mac(9), 1, mac(2), 5);
    db.insert(mac(8), 1, mac(1), 7);
    db.insert(mac(7), 1, mac(2), 3);
    std::vector<std::pair<Mac, int>> keys;
    for (int i = 0; i < db.count(); ++i)
        keys.emplace_back(db.entry(i)->first.uplinkMac, db.entry(i)->first.uplinkPort);
    EXPECT_EQ(keys, (std::vector<std::pair<Mac, int>>{{mac(1), 7}, {mac(2), 3}, {mac(2), 5}}));
}

TEST(LinkDatabase, SameUplinkPortKeepsTheLaterReporter) {
    FakeClock t;
    LinkDatabase db(t.clock());
    db.insert(mac(5), 1, mac(1), 3);
    t.now += 4;
    db.insert(mac(6), 2, mac(1), 3);
    ASSERT_EQ(db.count(), 1);
    const auto [record, age] = *db.entry(0);
    EXPECT_EQ(record.downlinkMac, mac(6));
    EXPECT_EQ(record.downlinkPort, 2);
    EXPECT_EQ(age, 0);
}

TEST(LinkDatabase, MovedSwitchGetsASecondRecordAndTheOldOneAges) {
    FakeClock t;
    LinkDatabase db(t.clock());
    db.insert(mac(5), 1, mac(1), 3);
    t.now += 10;
    db.insert(mac(5), 1, mac(1), 4);
    ASSERT_EQ(db.count(), 2);
    t.now += 5;
    EXPECT_EQ(db.entry(0)->second, 15);
    EXPECT_EQ(db.entry(1)->second, 5);
}

TEST(LinkDatabase, HoldsAtMost512Links) {
    LinkDatabase db;
    for (int i = 0; i < 600; ++i)
        db.insert(mac(1), 0, Mac{0x02, 0, 0, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)},
                  i % 7);
    EXPECT_EQ(db.count(), 512);
    EXPECT_FALSE(db.entry(512));
}
