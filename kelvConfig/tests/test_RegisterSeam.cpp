// The register seam and what is built directly on it: errors that name
// operation, register and switch, the pages' message tables, the seams of the
// active switch and the load target, the environment a switch context hands
// on, the port-layout read, and Save to Hardware's steps on a fake clock.
#include "core/switch/ActiveSwitch.h"
#include "core/base/ProgramState.h"
#include "core/switch/RegisterMessages.h"
#include "core/program/SaveToHardwareSteps.h"
#include "core/switch/SwitchAccess.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const MacAddress kActive = testMac("0A:1B:2C:3D:4E:5F");
const MacAddress kTarget = testMac("02:00:00:00:10:02");

class RegisterSeamTest : public ::testing::Test {
protected:
    ProgramStateGuard state;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary}; // the program-wide seam is what is tested
    FakeSwitch &active = network.add(kActive);
    FakeSwitch &target = network.add(kTarget);
};

TEST_F(RegisterSeamTest, ModifyWritesBackOnlyWhatTheChangeTouchesAndStopsAtAFailedRead) {
    active.setReg(0x0607, 0xFF07);
    const auto registers = switchRegisters({kActive, 0x1234});
    EXPECT_TRUE(registers->modify(0x0607, [](int v) { return (v & ~0x0012) | 0x0010; }));
    EXPECT_EQ(active.reg(0x0607), 0xFF15);

    active.failOn(RegisterOp::Read, 0x0607);
    const RegisterStatus failed = registers->modify(0x0607, [](int v) { return v; });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (RegisterError{RegisterOp::Read, 0x0607, 0, kActive}));
    active.failOn(RegisterOp::Write, 0x0607);
    EXPECT_EQ(registers->modify(0x0607, [](int) { return 0x1; }).error(),
              (RegisterError{RegisterOp::Write, 0x0607, 0x1, kActive}));
    EXPECT_EQ(network.log().filter("0x0607").size(), 5); // no write after the failed read
}

TEST_F(RegisterSeamTest, ActiveAndLoadTargetSeamsTakeTheActiveKeyOnce) {
    activeSwitch().setIdentity(kActive, 0x4321);
    const auto toActive = activeSwitchRegisters(network);
    const auto toTarget = switchRegisters(loadTargetIdentity(kTarget));
    activeSwitch().setIdentity(kTarget, 0x1111); // a later selection does not move an operation
    toActive->write(0x0001, 1);
    toTarget->write(0x0002, 2);
    const QList<RegisterAccess> accesses = network.accesses();
    ASSERT_EQ(accesses.size(), 2);
    EXPECT_EQ(accesses[0].mac, kActive);
    EXPECT_EQ(accesses[0].authKey, 0x4321);
    EXPECT_EQ(accesses[1].mac, kTarget);
    EXPECT_EQ(accesses[1].authKey, 0x4321);
}

TEST_F(RegisterSeamTest, PortLayoutIsReadOnlyWithADiscoveredSwitchAndKeptOnFailure) {
    activeSwitch().setIdentity(kActive, 0x1234);
    active.setReg(0x0206, 0x0024);      // variant 1, 24 ports
    EXPECT_FALSE(ReadPortMapVariant()); // nothing discovered yet
    EXPECT_TRUE(network.log().isEmpty());

    DiscoveredSwitchCount = 1;
    EXPECT_TRUE(ReadPortMapVariant());
    EXPECT_EQ(activeSwitch().layout().variant, 1);
    EXPECT_EQ(activeSwitch().layout().portCount, 24);

    active.setReg(0x0206, 0x0008);
    active.failOn(RegisterOp::Read, 0x0206);
    EXPECT_FALSE(ReadPortMapVariant());
    EXPECT_EQ(activeSwitch().layout().portCount, 24);
}

TEST_F(RegisterSeamTest, ALayoutReadForASwitchNoLongerActiveIsDroppedAndAnOperationKeepsItsSnapshot) {
    DiscoveredSwitchCount = 2;
    activeSwitch().setIdentity(kActive, 0x1234);
    activeSwitch().setPortLayout({1, 24});
    const SwitchContext operation = activeSwitchContext(); // a page's refresh begins

    // The discovery worker read kActive's layout, but the user chose kTarget meanwhile.
    activeSwitch().setIdentity(kTarget, 0x4321);
    EXPECT_FALSE(activeSwitch().setPortLayoutOf(kActive, {2, 26}));
    EXPECT_EQ(activeSwitch().layout(), (PortLayout{1, 24}));
    EXPECT_TRUE(activeSwitch().setPortLayoutOf(kTarget, {3, 26}));

    // The operation that began before goes on with the switch and layout it took.
    EXPECT_EQ(operation.identity(), (SwitchIdentity{kActive, 0x1234}));
    EXPECT_EQ(operation.layout(), (PortLayout{1, 24}));
    operation.registers().write(0x0001, 1);
    ASSERT_EQ(network.accesses().size(), 1);
    EXPECT_EQ(network.accesses()[0].mac, kActive);
    const SwitchContext next = activeSwitchContext();
    EXPECT_EQ(next.identity(), (SwitchIdentity{kTarget, 0x4321}));
    EXPECT_EQ(next.layout(), (PortLayout{3, 26}));
}

TEST(SwitchContextEnvironment, EveryHandleUsesTheLibraryClockAndRatesItWasHandedNotTheProgramsOwn) {
    ProgramStateGuard state;
    FakeNetwork handed;
    handed.add(kActive).setReg(0x0001, 0x0005);
    FakeClock handedClock(&handed);
    PortRates rates;
    std::atomic<int> discovered{1};
    FakeNetwork program{FakeNetwork::Use::ProgramLibrary}; // installed after: the program's own library and clock
    program.add(kActive);
    FakeClock programsClock(&program);

    const SwitchContext operation(SwitchEnvironment(handed, handedClock, rates, discovered), {kActive, 0x1234},
                                  {1, 24});
    const SwitchContext dialog = operation.again(); // what a page hands the dialog it opens
    EXPECT_EQ(dialog.identity(), (SwitchIdentity{kActive, 0x1234}));
    EXPECT_EQ(dialog.layout(), (PortLayout{1, 24}));
    EXPECT_EQ(&dialog.rates(), &rates);
    operation.registers().read(0x0001);
    dialog.registers().write(0x0001, 0x0007);
    dialog.clock().wait(std::chrono::milliseconds(3000), QStringLiteral("the switch"));
    EXPECT_EQ(handed.log(), (QStringList{QStringLiteral("read 0x0001 -> 0x0005"),
                                         QStringLiteral("write 0x0001 = 0x0007"), QStringLiteral("wait 3000 ms")}));
    EXPECT_EQ(program.log(), QStringList());

    // A discovery pass that finds none while the dialog is open: its OK sees it.
    EXPECT_TRUE(dialog.environment().switchesDiscovered());
    discovered = 0;
    EXPECT_FALSE(dialog.environment().switchesDiscovered());
}

TEST(ActiveSwitchLayout, AReaderNeverPairsOneLayoutsVariantWithAnothersPortCount) {
    ProgramStateGuard state;
    const PortLayout first{1, 24}, second{6, 26};
    std::atomic<bool> done{false};
    std::thread worker([&] { // the discovery worker storing layouts
        for (int i = 0; i < 20000; ++i)
            activeSwitch().setPortLayout(i % 2 ? first : second);
        done = true;
    });
    int torn = 0;
    while (!done) {
        const PortLayout seen = activeSwitch().layout();
        if (seen != first && seen != second && seen != PortLayout{})
            ++torn;
    }
    worker.join();
    EXPECT_EQ(torn, 0);
}

TEST(RegisterMessages, TablesPickTheFirstMatchingRuleAndFallBackToTheStandardTexts) {
    const MacAddress mac = testMac("0A:1B:02:3D:4E:5F");
    const RegisterMessageTable table{
        {RegisterOp::Read, 0x0608,
         [](const RegisterError &e) {
             return RegisterMessage{macEqualsAddressText(e), "get register error"};
         }},
        {RegisterOp::Read, 0x0609,
         [](const RegisterError &e) {
             return RegisterMessage{macColonAddressText(e), "get register error"};
         }},
    };
    struct Case {
        RegisterOp op;
        int reg;
        RegisterMessage expected;
    };
    const Case cases[] = {
        {RegisterOp::Read, 0x0608, {"MAC= 0A:1B:02:3D:4E:5F address=0x608 ", "get register error"}},
        {RegisterOp::Read, 0x0609, {"MAC:a:1b:2:3d:4e:5f address=0x609 ", "get register error"}},
        {RegisterOp::Read, 0x020A, {"get register error", "error"}},
        {RegisterOp::Write, 0x0608, {"Set register error", "error"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(registerMessage({c.op, c.reg, 0, mac}, table), c.expected) << c.reg;
}

// Save to Hardware on a fake switch whose controller clears bit 2 after a while.
class SaveToHardwareTest : public RegisterSeamTest {
protected:
    FakeClock clock{&network};
    std::unique_ptr<SwitchRegisters> registers = switchRegisters({kActive, 0x1234});
    std::atomic<bool> stop{false};

    // The controller clears bit 2 once the clock has run `afterMs`.
    void controllerClearsAfter(int afterMs) {
        clock.onWait = [this, afterMs](Clock::Duration total) {
            if (total.count() >= afterMs)
                active.setReg(0x0006, active.reg(0x0006) & ~0x4);
        };
    }
};

TEST_F(SaveToHardwareTest, RequestsTheSaveAndPollsEverySecondUntilTheControllerIsDone) {
    active.setReg(0x0006, 0x0003);
    controllerClearsAfter(2000);
    ASSERT_EQ(requestSaveToHardware(*registers), SaveToHardwareResult::Requested);
    EXPECT_EQ(waitForControllerSave(*registers, clock, stop), SaveToHardwareResult::Saved);
    EXPECT_EQ(network.log(),
              (QStringList{"read 0x0006 -> 0x0003 @0A:1B:2C:3D:4E:5F", "write 0x0006 = 0x0007 @0A:1B:2C:3D:4E:5F",
                           "wait 1000 ms", "read 0x0006 -> 0x0007 @0A:1B:2C:3D:4E:5F", "wait 1000 ms",
                           "read 0x0006 -> 0x0003 @0A:1B:2C:3D:4E:5F"}));
}

TEST_F(SaveToHardwareTest, EachWayItCanEndWithoutASave) {
    struct Case {
        const char *name;
        int system;
        bool firstReadFails;
        bool pollFails;
        bool cancel;
        SaveToHardwareResult request;
        SaveToHardwareResult wait;
    };
    using R = SaveToHardwareResult;
    const Case cases[] = {
        {"first read fails", 0x3, true, false, false, R::FirstReadFailed, R::Requested},
        {"no controller", 0x1, false, false, false, R::NoController, R::Requested},
        {"poll read fails", 0x3, false, true, false, R::Requested, R::PollReadFailed},
        {"user cancels", 0x3, false, false, true, R::Requested, R::Cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        active.setReg(0x0006, c.system);
        network.clearLog();
        stop = false;
        clock.onWait = [&](Clock::Duration) { stop = c.cancel; };
        if (c.firstReadFails)
            active.failOn(RegisterOp::Read, 0x0006);
        const R requested = requestSaveToHardware(*registers);
        EXPECT_EQ(requested, c.request);
        if (requested != R::Requested) {
            EXPECT_TRUE(network.log().filter("write").isEmpty()); // nothing written
            continue;
        }
        if (c.pollFails)
            active.failOn(RegisterOp::Read, 0x0006);
        EXPECT_EQ(waitForControllerSave(*registers, clock, stop), c.wait);
    }
}

} // namespace
