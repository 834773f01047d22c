// The restart on a fake switch: what is read, what is written (the whole
// value of 0x0006 with the restart bit added) and the wait that follows,
// with the failures of either step and their texts.
#include "core/diag/DeviceRestart.h"
#include "support/FakeSwitch.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kSwitch = testMac("02:00:00:00:10:01");

// Members are built in declaration order: network comes first because the clock, the switch
// reference and the registers are all made from it.
struct Fixture {
    FakeNetwork network;
    // Given the network so that waits land in the same log as register accesses; one list then
    // proves the write comes before the wait.
    FakeClock clock{&network};
    FakeSwitch &sw = network.add(kSwitch);
    std::unique_ptr<SwitchRegisters> registers = network.registers({kSwitch, 0x1234});
};

TEST(DeviceRestart, WritesTheSystemValueWithTheRestartBitThenWaits) {
    struct Case {
        int system;
        bool controller;
        int written;
    };
    // The restart bit is 0x0002: 0x0040 becomes 0x0042, while 0x1F43 already has it and is written
    // unchanged. The flag is true exactly when the value read had the bit.
    const Case cases[] = {{0x0002, true, 0x0002},
                          {0x0001, false, 0x0003},
                          {0x0000, false, 0x0002},
                          {0x1F43, true, 0x1F43},
                          {0x0040, false, 0x0042}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.system);
        Fixture f;
        f.sw.setReg(0x0006, c.system);
        const RegisterResult<RestartPlan> plan = planRestart(*f.registers);
        ASSERT_TRUE(plan.ok());
        EXPECT_EQ(*plan, (RestartPlan{c.system, c.controller, c.written}));
        // The whole log is compared, so planning may read once but write nothing.
        EXPECT_EQ(f.network.log(), QStringList{QString::asprintf("read 0x0006 -> 0x%04X", c.system)});

        // Drops the planning read, so the next comparison also shows that restarting takes its
        // value from the plan without reading again.
        f.network.clearLog();
        EXPECT_TRUE(restartSwitch(*f.registers, *plan, f.clock).ok());
        EXPECT_EQ(f.network.log(),
                  (QStringList{QString::asprintf("write 0x0000 = 0x%04X", c.written), "wait 5000 ms"}));
    }
}

TEST(DeviceRestart, FailuresEndTheStepWithTheirTexts) {
    {
        Fixture f;
        f.sw.failOn(RegisterOp::Read, 0x0006);
        const RegisterResult<RestartPlan> plan = planRestart(*f.registers);
        ASSERT_FALSE(plan.ok());
        // A failed read reports 0 as its value; the failed write below reports the value it tried
        // to write.
        EXPECT_EQ(plan.error(), (RegisterError{RegisterOp::Read, 0x0006, 0, kSwitch}));
        EXPECT_EQ(registerMessage(plan.error(), restartMessages()), (RegisterMessage{"get register error", ""}));
    }
    {
        Fixture f;
        f.sw.failOn(RegisterOp::Write, 0x0000);
        // A plan made by hand lets the write fail without a planning read in the log.
        const RegisterStatus restarted = restartSwitch(*f.registers, {0x0002, true, 0x0002}, f.clock);
        ASSERT_FALSE(restarted.ok());
        EXPECT_EQ(restarted.error(), (RegisterError{RegisterOp::Write, 0x0000, 0x0002, kSwitch}));
        EXPECT_EQ(f.network.log(), QStringList{"write 0x0000 = 0x0002 failed"}) << "no wait after a failed write";
        EXPECT_EQ(registerMessage(restarted.error(), restartMessages()), (RegisterMessage{"Restart error", ""}));
    }
}

} // namespace
