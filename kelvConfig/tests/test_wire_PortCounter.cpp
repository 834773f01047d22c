// The MIB Counter page against the simulated demo network: the core switch's
// counters run with its traffic, so a polling run over the real wire sums
// them, across a wrap of a counter set near 2^32, and leaves unlinked ports
// at 0.
#include "support/Bench.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgramStateGuard.h"
#include "support/WaitUntil.h"

#include "core/switch/ActiveSwitch.h"
#include "core/status/PortCounterTable.h"
#include "core/base/ProgramState.h"
#include "core/switch/SwitchAccess.h"
#include "core/switch/SwitchLibrary.h"
#include "pages/propStatus_PortCounter.h"

#include <QPushButton>
#include <QTreeWidget>

#include <optional>

namespace {

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

// 64 KiB below the wrap: a second at the demo's 60000 bytes/s, so the first
// pass takes its baseline before the wrap even on a busy machine.
constexpr int kNearWrap = int(0xFFFF0000u);

TEST(PortCounterOnBench, PollingSumsTheRunningCountersOfTheCoreSwitch) {
    ProgramStateGuard guard;
    MessageBoxRecorder boxes;
    kelvsim::SimControl sim = kelvsim::SimControl::fromEnvironment();
    kelvtest::demo::clearFaults(sim);
    switchLibrary().sendHello(LibraryDefaultAuthKey);
    ASSERT_TRUE(kelvtest::eventually([] { return kelvtest::switchCount() == 3; }));
    activeSwitch().setIdentity(testMac(kCore), LibraryDefaultAuthKey);
    DiscoveredSwitchCount = 3;
    ASSERT_TRUE(ReadPortMapVariant());
    ASSERT_EQ(activeSwitch().layout().portCount, 26);
    CounterPollingInterval = 1;

    CpropStatus_PortCounter page;
    page.show();
    QTreeWidget *list = page.findChild<QTreeWidget *>(QStringLiteral("mibCounterList"));
    ASSERT_EQ(list->topLevelItemCount(), 26);
    EXPECT_EQ(list->topLevelItem(25)->text(CounterPortColumn), "G2");
    EXPECT_EQ(list->topLevelItem(0)->text(RxUnitColumn), "bytes");
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Port 1 (chip port 0, linked) starts just below the wrap of its receive counter.
    sim.writeRegister(simMac(kCore), MibCounter::RxCounterBase, std::uint32_t(kNearWrap));
    page.findChild<QPushButton *>(QStringLiteral("mibStart"))->click();
    auto rx = [&](int row) { return list->topLevelItem(row)->text(RxCounterColumn).toULongLong(); };
    // 60000 bytes/s carry it past 2^32 within about a second: once the sum is
    // more than the way to the wrap, the counter wrapped between two passes.
    const std::uint64_t toTheWrap = 0x100000000ull - std::uint32_t(kNearWrap);
    ASSERT_TRUE(
        waitUntil([&] { return rx(0) > toTheWrap + 0x2000 && rx(0) < 0x100000000ull; }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return list->topLevelItem(0)->text(TxCounterColumn).toULongLong() > 0; },
                          std::chrono::seconds(20)));
    page.findChild<QPushButton *>(QStringLiteral("mibStop"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isPollingRunning(); }));

    // The sum is what the counter moved since the baseline, wrap included.
    const std::uint32_t reading = page.pollingState().lastReading(0, CounterSlot::Rx);
    EXPECT_LT(reading, std::uint32_t(kNearWrap)); // it wrapped
    const std::uint64_t sum = page.pollingState().sum(0, CounterSlot::Rx);
    EXPECT_GT(sum, std::uint64_t(reading));
    EXPECT_LE(sum, std::uint64_t(reading) + toTheWrap);
    EXPECT_EQ(list->topLevelItem(8)->text(RxCounterColumn), "0"); // chip port 8 has no link
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
