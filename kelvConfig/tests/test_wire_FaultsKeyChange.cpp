// A key change of the Device Security page while the simulator loses requests
// and loses and delays replies: the read-back with the new key is what tells
// the program to use it, and a lost reply must not leave the switch on a key
// the program no longer uses (nothing could reach it any more).
#include "support/FaultBenchTest.h"

#include "core/config/DeviceSecurity.h"

namespace {

using namespace faultbench;

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

class KeyChangeUnderFaults : public FaultBenchTest {};

TEST_F(KeyChangeUnderFaults, LeavesTheProgramWithTheKeyTheSwitchAnswers) {
    ASSERT_NO_FATAL_FAILURE(makeActive(kEdge));
    FaultPlan plan = faultPlan(12);
    plan.dropPercent = 30; // many read-backs meet a lost reply
    plan.latePercent = 5;
    plan.duplicatePercent = 0;
    plan.malformedPercent = 0;
    plan.requestDropPercent = 20; // and many writes of the key never arrive
    FaultBench bench(*sim, plan);
    const auto bothLost = [&] { return bench.met().dropped && bench.met().setsDropped; };
    for (int round = 0; round < 5 || (round < 8 && !bothLost()); ++round) {
        const SwitchIdentity current = activeSwitch().identity();
        const int next = current.authKey == 0x1234 ? 0x4321 : 0x1234;
        bench.begin();
        const auto change = DeviceSecurity::writeSecurity(*switchRegisters(current), DeviceSecurity::Masks{}, next);
        ASSERT_TRUE(change.ok());
        const int held = reg(kEdge, DeviceSecurity::AuthKeyRegister) & 0xFFFF;
        EXPECT_EQ(activeSwitch().authKey(), held) << "round " << round << " seed " << plan.seed;
        EXPECT_EQ(*change == DeviceSecurity::KeyChange::Adopted, held == next);
        bench.endUnreferenced(current, {{0x0201, 0}, {0x0202, 0}, {0x0209, next}},
                              *change == DeviceSecurity::KeyChange::Adopted, "Device Security key change");
    }
    EXPECT_GT(bench.met().dropped, 0) << "seed " << plan.seed;
    EXPECT_GT(bench.met().setsDropped, 0) << "seed " << plan.seed;
    poke(kEdge, DeviceSecurity::AuthKeyRegister, LibraryDefaultAuthKey);
}

} // namespace
