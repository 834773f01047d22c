// The page base on fake switches: a worker refresh hands everything it read
// to the UI thread in one step, keeps the page busy until then and ignores
// refreshes meanwhile, reads one switch however the selection moves, and
// survives the page being closed mid-run; an Update of any result reports a
// failure with the page's texts and refreshes only after a success.
#include "core/base/ProgramState.h"
#include "core/switch/ActiveSwitch.h"
#include "pages/SwitchPage.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WaitUntil.h"

#include "Gate.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

const MacAddress kFirst = testMac("02:00:00:00:30:01");
const MacAddress kSecond = testMac("02:00:00:00:30:02");

// Registers 0x0100.. of a switch, one row each, read on the worker.
struct Rows {
    MacAddress mac;
    QList<int> values;
};

class WorkerPage : public SwitchPage {
public:
    explicit WorkerPage(int registers) : SwitchPage(QStringLiteral("Worker"), RefreshPolicy::EveryActivation, nullptr) {
        setWorkerRefresh(
            [registers](const SwitchContext &sw, const std::atomic<bool> &stop) {
                RegisterReading<Rows> reading;
                reading.value.mac = sw.mac();
                for (int i = 0; i < registers && !stop; ++i) {
                    const RegisterValue value = sw.registers().read(0x0100 + i);
                    if (!value) {
                        reading.error = value.error();
                        break;
                    }
                    reading.value.values.append(*value);
                }
                return reading;
            },
            [this](const RegisterReading<Rows> &reading) {
                shown.append(reading);
                if (reading.error)
                    reportRegisterError(*reading.error);
            });
    }
    QList<RegisterReading<Rows>> shown; // each hand-over, whole

    template <typename Write>
    void update(Write write) {
        updateSwitch(std::move(write), [this](const auto &value) { done.append(int(value)); });
    }
    QList<int> done;
};

class SwitchPageBase : public ::testing::Test {
protected:
    ProgramStateGuard state;
    MessageBoxRecorder boxes;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    FakeSwitch &first = network.add(kFirst);
    FakeSwitch &second = network.add(kSecond);
    kelvtest::Gate gate; // holds the worker inside a read until the test opens it

    SwitchPageBase() {
        for (int i = 0; i < 4; ++i) {
            first.setReg(0x0100 + i, 0x10 + i);
            second.setReg(0x0100 + i, 0x20 + i);
        }
        activeSwitch().setIdentity(kFirst, 0x1234);
        activeSwitch().setPortLayout({0, 26});
        DiscoveredSwitchCount = 2;
        network.afterRead = [this](int reg) {
            if (reg == 0x0101)
                gate.passThrough();
        };
    }
    int readsOf(const MacAddress &mac) const {
        int reads = 0;
        for (const RegisterAccess &access : network.accesses())
            reads += access.op == RegisterOp::Read && access.mac == mac;
        return reads;
    }
};

TEST_F(SwitchPageBase, AWorkerRefreshHandsEverythingOverOnceAndIgnoresRefreshesWhileBusy) {
    WorkerPage page(4);
    gate.shut();
    page.show(); // the first showing refreshes
    ASSERT_TRUE(waitUntil([&] { return gate.someoneWaits(); }));
    EXPECT_TRUE(page.isBusy());
    page.refresh(); // busy: not started
    page.refreshByKey();
    activeSwitch().setIdentity(kSecond, 0x1234); // the run keeps the switch it took
    EXPECT_TRUE(page.shown.isEmpty());           // nothing shown piecemeal
    gate.letThrough();
    page.waitUntilIdle();

    ASSERT_EQ(page.shown.size(), 1);
    EXPECT_EQ(page.shown[0].value.mac, kFirst);
    EXPECT_EQ(page.shown[0].value.values, (QList<int>{0x10, 0x11, 0x12, 0x13}));
    EXPECT_FALSE(page.shown[0].error);
    EXPECT_EQ(readsOf(kFirst), 4);
    EXPECT_EQ(readsOf(kSecond), 0);
    EXPECT_FALSE(page.isBusy());

    page.refresh(); // idle again: the next refresh reads the switch now active
    page.waitUntilIdle();
    ASSERT_EQ(page.shown.size(), 2);
    EXPECT_EQ(page.shown[1].value.mac, kSecond);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SwitchPageBase, AFailedReadHandsOverWhatWasReadBeforeItWithTheError) {
    WorkerPage page(4);
    first.failOn(RegisterOp::Read, 0x0102);
    page.show();
    page.waitUntilIdle();
    ASSERT_EQ(page.shown.size(), 1);
    EXPECT_EQ(page.shown[0].value.values, (QList<int>{0x10, 0x11}));
    ASSERT_TRUE(page.shown[0].error);
    EXPECT_EQ(*page.shown[0].error, (RegisterError{RegisterOp::Read, 0x0102, 0, kFirst}));
    EXPECT_EQ(boxes.texts(), QStringList{"get register error"});
}

TEST_F(SwitchPageBase, NothingIsReadBeforeTheFirstShowingOrWithoutADiscoveredSwitch) {
    WorkerPage page(4);
    page.refresh();
    DiscoveredSwitchCount = 0;
    page.show();
    page.waitUntilIdle();
    EXPECT_TRUE(network.accesses().isEmpty());
    EXPECT_TRUE(page.shown.isEmpty());
}

TEST_F(SwitchPageBase, APageClosedWhileItsWorkerReadsStopsTheRunAndShowsNothing) {
    auto page = std::make_unique<WorkerPage>(4);
    QList<RegisterReading<Rows>> *shown = &page->shown;
    gate.shut();
    page->show();
    ASSERT_TRUE(waitUntil([&] { return gate.someoneWaits(); }));
    QTimer::singleShot(0, [&] { gate.letThrough(); }); // while the page waits for its worker
    page.reset();                                      // asks the run to stop, which it does before its next read
    EXPECT_EQ(readsOf(kFirst), 2);
    (void)shown; // gone with the page: reaching it would be the fault
}

TEST_F(SwitchPageBase, AnUpdateOfAnyResultReportsAFailureOrRunsItsFollowUpAndRefreshes) {
    WorkerPage page(1);
    page.show();
    page.waitUntilIdle();
    network.clearLog();

    page.update([](const SwitchContext &sw) -> RegisterResult<int> {
        const RegisterValue value = sw.registers().read(0x0200);
        if (!value)
            return value.error();
        return *value + sw.portCount();
    });
    page.waitUntilIdle();
    EXPECT_EQ(page.done, QList<int>{26});
    EXPECT_EQ(page.shown.size(), 2); // refreshed after the success

    first.failOn(RegisterOp::Write, 0x0200);
    page.update([](const SwitchContext &sw) -> RegisterResult<int> {
        const RegisterStatus written = sw.registers().write(0x0200, 1);
        if (!written)
            return written.error();
        return 0;
    });
    page.waitUntilIdle();
    EXPECT_EQ(page.done, QList<int>{26}); // no follow-up
    EXPECT_EQ(page.shown.size(), 2);      // and no refresh
    EXPECT_EQ(boxes.texts(), QStringList{"Set register error"});
}

} // namespace
