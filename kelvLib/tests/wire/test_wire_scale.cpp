// Discovery at the databases' capacity: every switch of the simulated
// network up to 128 is recorded, any further one is ignored without harm,
// and the link table fills to 512.
#include "BenchEnvironment.h"

#include <algorithm>
#include <set>
#include <vector>

using kelvsim::MacAddress;
using kelvtest::eventually;

namespace {

constexpr int kKey = 0x1234;

TEST(ScaleNetwork, DatabasesFillToCapacityAndStaySorted) {
    kelvsim::SimControl sim = kelvsim::SimControl::fromEnvironment();
    std::vector<MacAddress> simulated;
    for (const auto &s : sim.switches())
        simulated.push_back(s.mac);
    ASSERT_GE(simulated.size(), 128u);
    std::sort(simulated.begin(), simulated.end());

    packetConstructorHello(kKey);
    ASSERT_TRUE(eventually([] { return kelvtest::switchCount() == 128 && kelvtest::linkCount() == 512; }))
        << kelvtest::switchCount() << " switches, " << kelvtest::linkCount() << " links";
    for (int i = 0; i < 3; ++i)
        packetConstructorHello(kKey); // replies beyond capacity keep coming
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(kelvtest::switchCount(), 128);
    EXPECT_EQ(kelvtest::linkCount(), 512);

    // A full table keeps the switches it had; none is displaced.
    std::vector<MacAddress> recorded;
    for (int i = 0; i < 128; ++i) {
        MacAddress mac{};
        int chip = 0, vendor = 0, age = 0;
        ASSERT_GE(switchDatabaseGetEntry(i, mac.data(), &chip, &vendor, &age), 0);
        recorded.push_back(mac);
    }
    EXPECT_TRUE(std::is_sorted(recorded.begin(), recorded.end()));
    EXPECT_EQ(std::set<MacAddress>(recorded.begin(), recorded.end()).size(), 128u);
    EXPECT_EQ(switchDatabaseGetEntry(128, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(linkDatabaseGetEntry(512, nullptr, nullptr, nullptr, nullptr, nullptr), -1);

    // Every switch, recorded or not, still answers register reads.
    for (const MacAddress &mac : {simulated.front(), simulated.back()}) {
        int value = -1;
        EXPECT_EQ(opGetSwitchRegister(mac.data(), kKey, 0x0206, &value), 0);
        EXPECT_EQ(static_cast<std::uint32_t>(value), sim.readRegister(mac, 0x0206));
    }
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));
    return RUN_ALL_TESTS();
}
