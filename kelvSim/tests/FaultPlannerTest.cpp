// Fault decisions: reproducible from the seed, in the share asked for.
#include "FaultPlanner.h"

#include <gtest/gtest.h>

using namespace kelvsim;

namespace {

const MacAddress kStation{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const MacAddress kSwitch{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

std::vector<ReplyPlan> plans(std::uint32_t seed, FaultSettings faults, Operation op, int count) {
    FaultPlanner planner(seed);
    std::vector<ReplyPlan> out;
    for (int i = 0; i < count; ++i)
        out.push_back(planner.plan(faults, op, 3500));
    return out;
}

} // namespace

TEST(FaultPlanner, TheSameSeedGivesTheSameDecisionsAndAHalfShareGivesBoth) {
    FaultSettings faults;
    faults.dropPercent = 50;
    const auto first = plans(42, faults, Operation::Get, 200);
    const auto again = plans(42, faults, Operation::Get, 200);
    int dropped = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].drop, again[i].drop) << i;
        dropped += first[i].drop;
    }
    EXPECT_GT(dropped, 0);
    EXPECT_LT(dropped, 200);
}

TEST(FaultPlanner, NoFaultsLeaveEveryReplyAloneAndLateOnlyHoldsBackGets) {
    for (const auto &plan : plans(1, {}, Operation::Get, 50)) {
        EXPECT_FALSE(plan.drop);
        EXPECT_EQ(plan.copies, 1);
        EXPECT_EQ(plan.delayMs, 0);
        EXPECT_FALSE(plan.decoy);
    }
    FaultSettings faults;
    faults.latePercent = 100;
    faults.delayMs = 20;
    EXPECT_EQ(plans(1, faults, Operation::Get, 1)[0].delayMs, 3500);
    EXPECT_TRUE(plans(1, faults, Operation::Get, 1)[0].late);
    EXPECT_EQ(plans(1, faults, Operation::Hello, 1)[0].delayMs, 20);
    EXPECT_FALSE(plans(1, faults, Operation::Hello, 1)[0].late);
}

TEST(FaultPlanner, EveryMalformationBreaksExactlyOneRuleAndAGetDecoyCarriesAnotherValue) {
    const Frame good = buildGetReply(kStation, kSwitch, 0x0206, 0x24);
    struct Case {
        Malformation how;
        std::size_t size;
        std::size_t byte;
        std::uint8_t value;
    };
    for (const Case &c :
         {Case{Malformation::Length63, 63, 15, 0x81}, Case{Malformation::Length64, 64, 15, 0x81},
          Case{Malformation::RequestBitClear, 60, 15, 0x01}, Case{Malformation::WrongEtherType, 60, 13, 0x98},
          Case{Malformation::SetReplyOpcode, 60, 15, 0x82}}) {
        const Frame bad = malformedCopy(good, c.how);
        EXPECT_EQ(bad.size(), c.size);
        EXPECT_EQ(bad[c.byte], c.value);
        EXPECT_NE(bad[20], good[20]);
    }
}
