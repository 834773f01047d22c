// The MIB counters without widgets, on a fake switch and a fake clock: the
// polling run (baselines, sums across wraps and past 2^32, failed reads,
// utilisation, token and switch changes, the interval), the list rebuild,
// the counter-control writes and the filling of the rate table.
#include "core/switch/ActiveSwitch.h"
#include "core/status/CounterCsv.h"
#include "core/switch/SwitchAccess.h"
#include "core/status/CounterHeaders.h"
#include "core/status/CounterKindChange.h"
#include "core/status/PortCounterPolling.h"
#include "core/status/PortCounterTable.h"
#include "core/status/TrafficHistory.h"
#include "core/switch/PortMap.h"
#include "core/switch/PortRateFill.h"
#include "core/base/ProgramState.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace {

// Each fixture puts kMac on its fake network and talks to it with kKey. kOther joins only in the
// tests where the active switch becomes another one, so an access noted with kOther's address
// would mean that a run had followed the change.
const ::MacAddress kMac = testMac(QStringLiteral("02:00:00:00:10:01"));
const ::MacAddress kOther = testMac(QStringLiteral("02:00:00:00:10:02"));
// Differs from the keys 0x4321 and 0x1111 that some tests switch to, so the noted accesses show
// which key a read was sent with.
constexpr int kKey = 0x1234;

// Must give exactly the form the fake network's log uses, because expected log lines are compared
// as whole strings: 0x10 becomes "0x0010", with a small x and capital digits.
QString hex4(std::uint32_t value) { return QString::asprintf("0x%04X", value); }

// A switch with running counters, a fake clock and the state a page shares
// with its runs. run(n) polls n passes, then the page "stops" during the
// n-th sleep; betweenPasses(i) runs in the i-th sleep (the counters move on).
struct Polling : ::testing::Test {
    // Members are built from top to bottom and destroyed in reverse. The guard comes first, so it
    // still stands while the others go. network must come before sw, which refers into it, and
    // before clock, which takes its address.
    ProgramStateGuard guard;
    FakeNetwork network;
    FakeSwitch &sw = network.add(kMac);
    // Shares the network's log, so a sleep appears as a "wait ... ms" line between the reads. That
    // is how the tests check the order of reads and sleeps together.
    FakeClock clock{&network};
    // Holds the token, the sums and the last readings. It lives for the whole test, not for one
    // run, so a second run continues from the readings the first one left unless clearSums comes
    // between.
    PollingState state;
    PortRates rates;
    // Collects the shown passes of all runs in a test, so indexes go on across runs: after run(1)
    // and another run(1), the second run's pass is passes[1]. Tests that loop over cases clear it
    // first.
    QList<CounterPass> passes;
    // The argument counts from 1 and starts again with each run. The last sleep calls it too,
    // before the token changes, so the counters also move once after the final pass, where this
    // run no longer reads them.
    std::function<void(int sleep)> betweenPasses;
    int ports = 24;
    // Variant 0 puts the low user ports the tests name on chip ports of the same number; variant 1
    // swaps neighbours. Both ports and variant are read when a setup is made, so a test has to
    // change them before it calls run.
    int variant = 0;

    // A run that is not on a fixed switch ends with SwitchChanged once the active switch is
    // another one, so the switch to be polled has to be the active one before any test body
    // starts.
    void SetUp() override {
        activeSwitch().setIdentity(kMac, kKey);
        activeSwitch().setPortLayout({variant, ports});
    }

    // Ends a run after exactly passCount passes by advancing the token in the sleep that follows
    // the last of them. passCount must be at least 1: the sleeps count from 1, so with 0 the
    // comparison would not match and the token would stay as it is.
    PollingEnd run(int passCount, bool utilisation = false) {
        int sleeps = 0;
        // Captures sleeps and passCount by reference. Both die with this call, which is why the
        // callback is taken off the clock again before the return.
        clock.onWait = [&](Clock::Duration) {
            ++sleeps;
            if (betweenPasses)
                betweenPasses(sleeps);
            // Comes after betweenPasses, so the counters have already moved when the run ends. A
            // later run then sees that movement as something that came while it was stopped.
            if (sleeps == passCount)
                state.advanceToken();
        };
        const PollingEnd end = runUntilEnded(utilisation);
        clock.onWait = nullptr;
        return end;
    }

    // A run of the switch through the fixture's network.
    CounterPollingSetup setupFor(int token, bool utilisation = false) {
        CounterPollingSetup setup{token, {kMac, kKey}, ports, variant, utilisation};
        // Sends the run's register accesses to the fake network. Without it the setup would keep
        // whatever library it has by default.
        setup.library = &network;
        return setup;
    }

    // One run with a new token, until something ends it.
    PollingEnd runUntilEnded(bool utilisation = false) {
        // A run goes on while the state's token equals the one in its setup. Advancing first gives
        // this run a token of its own, and a later advance is what stops it.
        const int token = state.advanceToken();
        CounterPollingHooks hooks;
        hooks.showPass = [this](const CounterPass &pass) { passes.append(pass); };
        return runCounterPolling(state, setupFor(token, utilisation), rates, clock, stop, hooks);
    }
    // Nothing sets this back to false, so a test that raises it cannot start another useful run
    // afterwards. The next test gets a new fixture and with it a new flag.
    std::atomic<bool> stop{false}; // the worker's stop request

    // Takes the user port counted from 0 and maps it to the chip port before looking up the
    // register. Values from 2^31 on pass through setReg as negative ints with the same 32 bits.
    void setCounter(CounterSlot slot, int userPort, std::uint32_t value) {
        sw.setReg(counterRegister(slot, PortMap::userToChip(variant, userPort)), int(value));
    }
    void addToCounter(CounterSlot slot, int userPort, std::uint32_t amount) {
        // The sum is made in 32-bit unsigned arithmetic, so a counter near its end wraps to the
        // start as a 32-bit counter does. Adding in int would overflow, which is undefined in C++.
        const int reg = counterRegister(slot, PortMap::userToChip(variant, userPort));
        sw.setReg(reg, int(std::uint32_t(sw.reg(reg)) + amount));
    }
    QString cellText(int pass, int port, CounterSlot slot) const {
        // A cell is empty when the pass had no new value for that counter, as after a failed read.
        // The marker text keeps this apart from a cell that was updated and reads "0".
        const auto &cell = passes.at(pass).ports.at(port).cells[size_t(slot)];
        return cell ? cell->text : QStringLiteral("<not updated>");
    }
};

// Checks the whole log, so an extra read, a missing one or another order fails. For chip port c
// the three registers are 0x070D + c, 0x0727 + c and 0x0741 + c, which puts the counters 26
// registers apart.
TEST_F(Polling, APassReadsTheThreeCountersOfEveryChipPortInOrderThenSleepsTheInterval) {
    struct Case {
        int ports;
        int variant;
    };
    for (const Case &c : {Case{24, 0}, Case{26, 1}}) {
        SCOPED_TRACE(c.ports);
        network.clearLog();
        passes.clear();
        ports = c.ports;
        variant = c.variant;
        activeSwitch().setPortLayout({variant, ports});
        // Each port gets its own value, so a wrong port mapping shows in the log. The state is not
        // cleared between the two cases, but each user port reads the same 0x100 + u again: where
        // a last reading is kept, the difference is 0 and the cell still shows "0".
        for (int u = 0; u < ports; ++u)
            setCounter(CounterSlot::Rx, u, 0x100 + u);

        EXPECT_EQ(run(1), PollingEnd::TokenChanged);

        QStringList expected;
        for (int u = 0; u < ports; ++u) {
            const int chip = PortMap::userToChip(variant, u);
            expected << QStringLiteral("read %1 -> %2").arg(hex4(0x070D + chip), hex4(sw.reg(0x070D + chip)))
                     << QStringLiteral("read %1 -> 0x0000").arg(hex4(0x0727 + chip))
                     << QStringLiteral("read %1 -> 0x0000").arg(hex4(0x0741 + chip));
        }
        // 20 s is the interval in force when a test has not set CounterPollingInterval.
        expected << QStringLiteral("wait 20000 ms");
        EXPECT_EQ(network.log(), expected);
        ASSERT_EQ(passes.size(), 1);
        ASSERT_EQ(passes[0].ports.size(), ports);
        // The first reading is only the baseline.
        for (int u = 0; u < ports; ++u)
            for (CounterSlot slot : {CounterSlot::Rx, CounterSlot::Tx, CounterSlot::Third})
                EXPECT_EQ(cellText(0, u, slot), "0");
        EXPECT_EQ(state.lastReading(ports - 1, CounterSlot::Rx), std::uint32_t(0x100 + ports - 1));
    }
}

// A difference is taken modulo 2^32 and added to a wider sum. From 0xFFFFFF00 to 0x100 it is
// 0x200, so 512 is shown. From 0xF0000010 to 0xE0000010 it is 0xF0000000 again, so the sum goes
// from 4026531840 to 8053063680, which no longer fits in 32 bits.
TEST_F(Polling, SumsAddTheDifferencesAcrossWrapsAndShowPast2To31And2To32Whole) {
    struct Case {
        const char *what;
        std::uint32_t baseline;
        QList<std::uint32_t> readings; // one per later pass
        QStringList shown;
    };
    // A last reading of 0 counts as having no baseline yet. In the third case the readings 0, 0,
    // 7, 9 therefore show "0" for the 7, which becomes the baseline, and "2" for the 9.
    const QList<Case> cases{
        {"grows", 1000, {1500, 1500, 4000}, {"500", "500", "3000"}},
        {"wraps past 2^32", 0xFFFFFF00u, {0x100, 0x300}, {"512", "1024"}},
        {"a counter at 0 stays a baseline until it has moved", 0, {0, 7, 9}, {"0", "0", "2"}},
        {"past 2^31", 0x10, {0x90000010u}, {"2415919104"}},
        {"past 2^32 through a wrap",
         0x10,
         {0xF0000010u, 0xE0000010u, 0xE0000020u},
         {"4026531840", "8053063680", "8053063696"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        passes.clear();
        // Without this the first pass of a case would count the distance from the previous case's
        // last reading instead of taking a baseline.
        state.clearSums(ports);
        setCounter(CounterSlot::Tx, 3, c.baseline);
        // Sleep 1 sets readings[0], which pass 2 reads. There is one more sleep than there are
        // readings, because the last pass is followed by a sleep too, hence the bound.
        betweenPasses = [&](int sleep) {
            if (sleep <= c.readings.size())
                setCounter(CounterSlot::Tx, 3, c.readings[sleep - 1]);
        };
        run(int(c.readings.size()) + 1);
        QStringList shown;
        // Starts at 1 because pass 0 is the baseline, which is checked on its own below.
        for (int pass = 1; pass < passes.size(); ++pass)
            shown << cellText(pass, 3, CounterSlot::Tx);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(cellText(0, 3, CounterSlot::Tx), "0");
    }
}

// Stopping keeps the last reading, so the 700 that arrive between the runs are counted by the next
// run's first pass (5700 - 5000). Clearing forgets it: the 300 added after the clear are part of
// the new baseline 6000, and only the 40 from the sleep are counted.
TEST_F(Polling, StopThenStartCountsWhatCameInTheGapAndClearStartsFromABaseline) {
    setCounter(CounterSlot::Rx, 0, 5000);
    run(1);                                // baseline, then stopped
    addToCounter(CounterSlot::Rx, 0, 700); // while stopped
    run(1);
    ASSERT_EQ(passes.size(), 2);
    EXPECT_EQ(cellText(1, 0, CounterSlot::Rx), "700");

    state.clearSums(ports);
    EXPECT_EQ(state.sum(0, CounterSlot::Rx), 0u);
    addToCounter(CounterSlot::Rx, 0, 300);
    betweenPasses = [&](int) { addToCounter(CounterSlot::Rx, 0, 40); };
    run(2);
    ASSERT_EQ(passes.size(), 4);
    EXPECT_EQ(cellText(2, 0, CounterSlot::Rx), "0"); // baseline after the clear
    EXPECT_EQ(cellText(3, 0, CounterSlot::Rx), "40");
}

// This run takes the state's current token without advancing it, and it ends by itself with
// OnePassDone. The log holds 24 * 3 = 72 reads and no wait line, and the 700 are added to the sums
// the earlier run left.
TEST_F(Polling, AOnePassRunAddsOnePassToTheSumsAndDoesNotSleep) {
    setCounter(CounterSlot::Rx, 0, 5000);
    run(1); // baseline, then stopped
    addToCounter(CounterSlot::Rx, 0, 700);
    network.clearLog();
    CounterPollingHooks hooks;
    hooks.showPass = [this](const CounterPass &pass) { passes.append(pass); };
    CounterPollingSetup onePass = setupFor(state.token());
    onePass.onePass = true;
    EXPECT_EQ(runCounterPolling(state, onePass, rates, clock, stop, hooks), PollingEnd::OnePassDone);
    EXPECT_EQ(network.log().size(), ports * CounterSlotCount); // the counters only: no wait
    ASSERT_EQ(passes.size(), 2);
    EXPECT_EQ(cellText(1, 0, CounterSlot::Rx), "700");
    EXPECT_EQ(state.sum(0, CounterSlot::Rx), 700u);
}

// The counter goes 1000, 1100, 1200, 1300 and the read of 1100 fails. Rx and Tx drop their last
// reading, so 1200 is a new baseline ("0") and 1300 gives "100". The third counter keeps 1000 and
// shows 200, then 300. In all three cases the run itself goes on.
TEST_F(Polling, AFailedReadRestartsReceiveAndTransmitFromABaselineButTheThirdKeepsItsSum) {
    struct Case {
        CounterSlot slot;
        QStringList shown; // passes 2..4
    };
    for (const Case &c :
         {Case{CounterSlot::Rx, {"<not updated>", "0", "100"}}, Case{CounterSlot::Tx, {"<not updated>", "0", "100"}},
          Case{CounterSlot::Third, {"<not updated>", "200", "300"}}}) {
        SCOPED_TRACE(int(c.slot));
        passes.clear();
        state.clearSums(ports);
        setCounter(c.slot, 2, 1000);
        // The failure is set in the first sleep, so it hits pass 2. It applies to one read only;
        // pass 3 reads the same register again and succeeds. The chip port can be written as 2
        // here because variant 0 maps user port 2 to it.
        betweenPasses = [&](int sleep) {
            addToCounter(c.slot, 2, 100);
            if (sleep == 1)
                sw.failOn(RegisterOp::Read, counterRegister(c.slot, 2));
        };
        run(4);
        ASSERT_EQ(passes.size(), 4);
        EXPECT_EQ((QStringList{cellText(1, 2, c.slot), cellText(2, 2, c.slot), cellText(3, 2, c.slot)}), c.shown);
        // The neighbours of the failed counter go on.
        EXPECT_EQ(cellText(1, 1, c.slot), "0");
        EXPECT_EQ(cellText(1, 3, c.slot), "0");
    }
}

// The share is bytes * 8 / seconds / 1024 against the rate in kbit/s. Half used: 163840000 * 8 /
// 25 / 1024 = 51200 of 102400, so 50 percent. The first case has 312.5 kbit/s on a 128 kbit/s
// limit and is cut to 100. A code without a rate gives 0.
TEST_F(Polling, UtilisationIsThePortsShareOfItsRateLimitedTo100) {
    CounterPollingInterval = 25;
    struct Case {
        const char *what;
        int port;
        CounterSlot slot;
        int rxRate;
        int txRate;
        std::uint32_t perInterval;
        QString shown;
    };
    // The Tx and the third-counter case have unequal codes on purpose. Measured on the Rx code 1,
    // the Tx case would read 100 instead of 1; measured on the Tx code 0, the third counter would
    // read 0.
    const QList<Case> cases{
        {"128k limit, receiving more than it", 0, CounterSlot::Rx, 1, 0, 1000000, "100.0000"},
        {"100M link, half used", 1, CounterSlot::Rx, 101, 0, 163840000, "50.0000"},
        {"transmit measured on the Tx rate", 2, CounterSlot::Tx, 1, 101, 3276800, "1.0000"},
        {"third counter on the Rx rate", 3, CounterSlot::Third, 7, 0, 262144, "1.0000"},
        {"gigabit link", 4, CounterSlot::Rx, 102, 102, 32768000, "1.0000"},
        {"no rate code", 5, CounterSlot::Rx, 0, 0, 1000000, "0.0000"},
        {"link speed 3 has no rate", 6, CounterSlot::Rx, 103, 103, 1000000, "0.0000"},
    };
    // Each case has its own port, so one run of two passes covers them all. The counters start at
    // 10 and not at 0, because a 0 is not kept as a baseline and the second pass would then show
    // no traffic.
    for (const Case &c : cases) {
        rates.RxRate[size_t(c.port)] = c.rxRate;
        rates.TxRate[size_t(c.port)] = c.txRate;
        setCounter(c.slot, c.port, 10);
    }
    betweenPasses = [&](int) {
        for (const Case &c : cases)
            addToCounter(c.slot, c.port, c.perInterval);
    };
    run(2, true);
    ASSERT_EQ(passes.size(), 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cellText(0, c.port, c.slot), "0.0000"); // baseline
        EXPECT_EQ(cellText(1, c.port, c.slot), c.shown);
    }
}

// Link speeds count in the kbit/s (1024 bit/s) of the bandwidth limits: n
// Mbit/s is n * 1024, so the same share of any link reads the same percent.
TEST(RateTable, LinkSpeedsAndLimitsInKbitPerSecond) {
    // Codes 1 to 7 are bandwidth limits that double from 128 kbit/s. Codes from 100 on are link
    // speeds, 100 plus the speed code read from the switch. Whatever lies between or beyond gives
    // no rate, which is not the same as a rate of 0.
    const std::pair<int, std::optional<double>> rates[] = {
        {0, std::nullopt},
        {1, 128},
        {2, 256},
        {3, 512},
        {4, 1024},
        {5, 2048},
        {6, 4096},
        {7, 8192},
        {8, std::nullopt},
        {99, std::nullopt},
        {100, 10 * 1024},
        {101, 100 * 1024},
        {102, 1000 * 1024},
        {103, std::nullopt},
        {104, std::nullopt},
    };
    for (const auto &[code, kbps] : rates)
        EXPECT_EQ(rateKbps(code), kbps) << "code " << code;

    const std::pair<int, std::uint64_t> links[] = {{100, 10}, {101, 100}, {102, 1000}}; // code, Mbit/s
    for (const auto &[code, mbps] : links) {
        // For 10 Mbit/s this is 10 * 1024 * 1024 / 8 / 2 * 25 = 16384000 bytes. The divisions
        // leave no remainder, so the result is exactly half and the text can be compared to four
        // decimals.
        const std::uint64_t halfTheLinkFor25s = mbps * 1024 * 1024 / 8 / 2 * 25; // bytes
        const double percent = utilisationPercent(halfTheLinkFor25s, 25, rateKbps(code));
        EXPECT_EQ(utilisationText(percent), QStringLiteral("50.0000")) << mbps << " Mbit/s";
    }
}

// The time divided by is the time since the last reading, not the interval: 262144000 * 8 / 40 /
// 1024 = 51200 kbit/s, half of 102400. Over the 10 s interval alone it would be 200 percent and
// show as 100.
TEST_F(Polling, UtilisationAfterStopAndStartSpansTheStop) {
    CounterPollingInterval = 10;
    rates.RxRate[0] = 101;
    setCounter(CounterSlot::Rx, 0, 10);
    run(1, true);                                    // baseline at 0 s, stopped in the sleep up to 10 s
    // run() has taken its callback off the clock, so this wait moves the time on without touching
    // the token or the counters.
    clock.wait(std::chrono::seconds(30), QString()); // stopped for another 30 s
    addToCounter(CounterSlot::Rx, 0, 262144000);     // 40 s at half of 100 Mbit/s
    run(1, true);
    ASSERT_EQ(passes.size(), 2);
    EXPECT_EQ(cellText(1, 0, CounterSlot::Rx), "50.0000");
}

// Sleep 1 sets the interval to 7 while the 20 s wait is already under way, so the change takes
// effect from the second wait. Sleep 2 sets 0, which is raised to one second; otherwise the passes
// would follow each other without a pause.
TEST_F(Polling, TheIntervalIsReadBeforeEverySleepAndIsAtLeastOneSecond) {
    betweenPasses = [&](int sleep) { CounterPollingInterval = sleep == 1 ? 7 : 0; };
    run(3);
    QStringList waits = network.log().filter(QStringLiteral("wait"));
    EXPECT_EQ(waits, (QStringList{"wait 20000 ms", "wait 7000 ms", "wait 1000 ms"}));
}

// With firstReadingSoon a first pass that only took baselines is followed
// by the next after one second, so the first counts come at once; any later
// pass, or a first one that counted (sums kept over a stop), waits the
// interval. Without it every pause is the interval.
TEST_F(Polling, AFirstPassOfBaselinesIsFollowedSoonWhenAsked) {
    struct Case {
        const char *name;
        bool soon;
        bool sumsKept; // a run before this one left its readings
        int interval;
        QStringList waits;
    };
    const Case cases[] = {
        {"baselines, soon", true, false, 20, {"wait 1000 ms", "wait 20000 ms", "wait 20000 ms"}},
        {"baselines, not asked", false, false, 20, {"wait 20000 ms", "wait 20000 ms", "wait 20000 ms"}},
        {"sums kept: counts at once", true, true, 20, {"wait 20000 ms", "wait 20000 ms", "wait 20000 ms"}},
        {"an interval of one second stays", true, false, 1, {"wait 1000 ms", "wait 1000 ms", "wait 1000 ms"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state.clearSums(ports);
        setCounter(CounterSlot::Rx, 0, 5000);
        CounterPollingInterval = c.interval;
        // betweenPasses is unset at this point, so this run leaves 5000 as the last reading and
        // the counter does not move. The next run's first pass then counts a difference of 0,
        // which shows the same "0" as a baseline but is followed by the full interval.
        if (c.sumsKept)
            run(1);
        network.clearLog();
        passes.clear();
        betweenPasses = [&](int) { addToCounter(CounterSlot::Rx, 0, 250); };
        int sleeps = 0;
        // Does the work of run() by hand, because run() makes its own setup and has no way to ask
        // for firstReadingSoon. The order is the same: first the counters move, then the token
        // ends the run in the third sleep.
        clock.onWait = [&](Clock::Duration) {
            betweenPasses(++sleeps);
            if (sleeps == 3)
                state.advanceToken();
        };
        CounterPollingSetup setup = setupFor(state.advanceToken());
        setup.firstReadingSoon = c.soon;
        CounterPollingHooks hooks;
        hooks.showPass = [this](const CounterPass &pass) { passes.append(pass); };
        EXPECT_EQ(runCounterPolling(state, setup, rates, clock, stop, hooks), PollingEnd::TokenChanged);
        clock.onWait = nullptr;
        // The next case may call run(1) to leave its readings, and that run must find the counter
        // standing still.
        betweenPasses = nullptr;
        EXPECT_EQ(network.log().filter(QStringLiteral("wait")), c.waits);
        ASSERT_EQ(passes.size(), 3);
        EXPECT_EQ(cellText(0, 0, CounterSlot::Rx), "0"); // a baseline, or nothing since the last reading
        EXPECT_EQ(cellText(1, 0, CounterSlot::Rx), "250");
        ASSERT_TRUE(passes[1].ports[0].cells[0]->ratePerSecond);
        // The rate uses the time that really passed between the two readings: 250 / 1 after the
        // short pause, 250 / 20 = 12.5 after a full interval.
        EXPECT_DOUBLE_EQ(*passes[1].ports[0].cells[0]->ratePerSecond, 250.0 / (c.soon && !c.sumsKept ? 1 : c.interval));
    }
}

// The baseline is 100, so the first read of the second run (0x96 = 150) adds 50 to the sum before
// the token changes. The fourth read was already sent and appears in the log, but its 0x32 is
// dropped: neither the sum nor the last reading of port 1 moves.
TEST_F(Polling, ATokenChangeInAPassEndsItWithoutAnotherReadOrAnyCellUpdate) {
    setCounter(CounterSlot::Rx, 0, 100);
    run(1);
    network.clearLog();
    addToCounter(CounterSlot::Rx, 0, 50);
    addToCounter(CounterSlot::Rx, 1, 50);
    int reads = 0;
    network.afterRead = [&](int) {
        if (++reads == 4)
            state.advanceToken(); // Stop while the 4th read (port 1 Rx) is on the wire
    };
    EXPECT_EQ(runUntilEnded(), PollingEnd::TokenChanged);
    EXPECT_EQ(network.log(), (QStringList{"read 0x070D -> 0x0096", "read 0x0727 -> 0x0000", "read 0x0741 -> 0x0000",
                                          "read 0x070E -> 0x0032"}));
    EXPECT_EQ(passes.size(), 1); // only the earlier run's
    EXPECT_EQ(state.sum(0, CounterSlot::Rx), 50u);
    EXPECT_EQ(state.sum(1, CounterSlot::Rx), 0u); // the read after the change is not counted
    EXPECT_EQ(state.lastReading(1, CounterSlot::Rx), 0u);
}

// The clear comes after the tenth of the 72 reads in the first pass. The run is not ended by it
// and completes both passes; just the table of the pass it fell into is held back.
TEST_F(Polling, AClearDuringAPassDropsThatPassesTable) {
    int reads = 0;
    network.afterRead = [&](int) {
        if (++reads == 10)
            state.clearSums(ports);
    };
    run(2);
    // The first pass mixed old and cleared sums and is not shown; the second is.
    ASSERT_EQ(passes.size(), 1);
}

// The new key set after read 2 is used by read 3, so the run takes the key afresh and does not
// stop for it. The other address set after read 5 ends the run before a sixth read, and the
// unfinished pass is not shown.
TEST_F(Polling, ARunEndsWhenTheActiveSwitchChangesAndTakesTheKeyAtEveryRead) {
    network.add(kOther);
    int reads = 0;
    network.afterRead = [&](int) {
        ++reads;
        if (reads == 2)
            activeSwitch().setAuthKey(0x4321); // same switch, new key: used from the next read on
        if (reads == 5)
            activeSwitch().setIdentity(kOther, kKey);
    };
    EXPECT_EQ(runUntilEnded(), PollingEnd::SwitchChanged);
    const QList<RegisterAccess> accesses = network.accesses();
    ASSERT_EQ(accesses.size(), 5);
    for (const RegisterAccess &access : accesses)
        EXPECT_EQ(access.mac, kMac);
    EXPECT_EQ(accesses[1].authKey, kKey);
    EXPECT_EQ(accesses[2].authKey, 0x4321);
    EXPECT_TRUE(passes.isEmpty());
}

// With fixedSwitch the run neither compares itself with the active switch nor takes the key from
// it. Another switch is active from the start, and the third read brings kMac back with a
// different key, yet all 72 reads carry kMac and kKey.
TEST_F(Polling, ARunOnAFixedSwitchKeepsItsIdentityWhateverTheActiveSwitchDoes) {
    network.add(kOther);
    activeSwitch().setIdentity(kOther, 0x4321);
    int reads = 0;
    network.afterRead = [&](int) {
        if (++reads == 3)
            activeSwitch().setIdentity(kMac, 0x1111);
    };
    CounterPollingSetup setup = setupFor(state.advanceToken());
    setup.onePass = true;
    setup.fixedSwitch = true;
    CounterPollingHooks hooks;
    hooks.showPass = [this](const CounterPass &pass) { passes.append(pass); };
    EXPECT_EQ(runCounterPolling(state, setup, rates, clock, stop, hooks), PollingEnd::OnePassDone);
    const QList<RegisterAccess> accesses = network.accesses();
    ASSERT_EQ(accesses.size(), 3 * ports);
    for (const RegisterAccess &access : accesses)
        EXPECT_EQ((SwitchIdentity{access.mac, access.authKey}), (SwitchIdentity{kMac, kKey}));
    EXPECT_EQ(passes.size(), 1);
}

// A stop request gives the same result as a token change, so a caller cannot tell the two apart by
// it. The 72 reads are one pass of 24 ports with three counters: no second pass begins after the
// sleep.
TEST_F(Polling, AStopRequestEndsTheSleepAtOnce) {
    clock.onWait = [&](Clock::Duration) { stop = true; };
    EXPECT_EQ(runUntilEnded(), PollingEnd::TokenChanged);
    clock.onWait = nullptr;
    EXPECT_EQ(network.log().filter(QStringLiteral("read")).size(), 72);
}

// --- the list rebuild and the counter-control writes ---

struct CounterControl : ::testing::Test {
    ProgramStateGuard guard;
    FakeNetwork network;
    FakeSwitch &sw = network.add(kMac);
    // Made for a given address and key, so these tests do not depend on which switch is active.
    std::unique_ptr<SwitchRegisters> registers = network.registers({kMac, kKey});
};

// Chips 2n and 2n + 1 share register 0x0700 + n, the even one in bits 0-5 and the odd one in bits
// 6-11. Each six bits hold the Rx, Tx and third kind, two bits each from the lowest up: 0x25 is
// binary 10 01 01, so Rx 1, Tx 1 and third 2.
TEST_F(CounterControl, TheRebuildReadsEachPortsPairRegisterAndShowsTheUnitsOfItsKinds) {
    // Pair 0: chip 0 bytes/bytes/drops, chip 1 packets/packets/CRC.
    sw.setReg(0x0700, 0x10 | (0x25 << 6));
    sw.setReg(0x0701, 0x3E | (0x3F << 6)); // chip 2: kinds 2, 3, 3; chip 3: 3, 3, 3
    struct Case {
        int ports;
        int variant;
        bool utilisation;
    };
    for (const Case &c : {Case{24, 0, false}, Case{26, 0, false}, Case{24, 1, true}}) {
        SCOPED_TRACE(c.ports);
        network.clearLog();
        const RegisterReading<CounterList> reading = readCounterList(*registers, c.ports, c.variant, c.utilisation);
        ASSERT_FALSE(reading.error);
        const CounterList &rebuild = reading.value;
        ASSERT_EQ(rebuild.rows.size(), c.ports);
        QStringList expectedLog;
        // The rebuild reads once per port and not once per pair, so with variant 0 each pair
        // register appears twice in a row.
        for (int u = 0; u < c.ports; ++u) {
            const int reg = 0x0700 + PortMap::userToChip(c.variant, u) / 2;
            expectedLog << QStringLiteral("read %1 -> %2").arg(hex4(reg), hex4(sw.reg(reg)));
        }
        EXPECT_EQ(network.log(), expectedLog);
        // In utilisation all units read "%" whatever the kinds in the registers are. The register
        // reads are still made, as the log check above shows.
        if (c.utilisation) {
            EXPECT_EQ(rebuild.rows[1], (QStringList{"2", "0", "%", "0", "%", "0", "%"}));
            continue;
        }
        EXPECT_EQ(rebuild.thirdTitle, "Drop Count");
        EXPECT_EQ(rebuild.rows[0], (QStringList{"1", "0", "bytes", "0", "bytes", "0", "packets"}));
        EXPECT_EQ(rebuild.rows[1], (QStringList{"2", "0", "packets", "0", "packets", "0", "CRC error packet count"}));
        EXPECT_EQ(rebuild.rows[2], (QStringList{"3", "0", "CRC error packet count", "0", "Collision packet count", "0",
                                                "Collision packet count"}));
        EXPECT_EQ(rebuild.rows.last()[0], c.ports == 26 ? "G2" : "24");
    }
}

TEST_F(CounterControl, TheFirstPortsThirdKindTitlesColumnFive) {
    // The shift by 4 puts the kind into the third field of chip 0, the first port with variant 0.
    // Kind 0 gets the same title as kind 1.
    for (auto [kind, title] :
         {std::pair{1, "Drop Count"}, {2, "CRC Error Count"}, {3, "Collision Count"}, {0, "Drop Count"}}) {
        sw.setReg(0x0700, kind << 4);
        EXPECT_EQ(readCounterList(*registers, 24, 0, false).value.thirdTitle, title);
    }
}

// Pair register 0x0702 belongs to ports 5 and 6. The reading carries both the error and the four
// rows made before it, so a caller has to look at the error and not at whether there are rows. The
// error of a read has the value 0.
TEST_F(CounterControl, AFailedRebuildReadKeepsTheRowsBeforeIt) {
    sw.failOn(RegisterOp::Read, 0x0702);
    const RegisterReading<CounterList> rebuild = readCounterList(*registers, 24, 0, false);
    EXPECT_EQ(rebuild.value.rows.size(), 4); // ports 1-4 from pairs 0 and 1
    EXPECT_EQ(rebuild.error, (RegisterError{RegisterOp::Read, 0x0702, 0, kMac}));
}

// The log holds writes without reads, so whatever a register held is replaced. Both halves get the
// same six bits: packets with CRC is 1 | 1 << 2 | 2 << 4 = 0x25, and 0x25 | 0x25 << 6 = 0x965. 24
// ports end at 0x070B, 26 at 0x070C.
TEST_F(CounterControl, CountKindsAreWrittenWholeToEveryPairRegisterUntilTheFirstFailure) {
    struct Case {
        int ports;
        int countKind;
        int thirdKind;
        std::optional<int> failingRegister;
        int lastRegister;
        int value;
    };
    const QList<Case> cases{
        {24, MibCounter::Bytes, MibCounter::Drops, {}, 0x070B, 0x410},
        {26, MibCounter::Packets, MibCounter::CrcErrors, {}, 0x070C, 0x965},
        {26, MibCounter::Bytes, MibCounter::Collisions, 0x0700, 0x0700, 0xC30},
        {24, MibCounter::Packets, MibCounter::Drops, 0x0705, 0x0705, 0x555},
        {24, MibCounter::Bytes, MibCounter::Drops, 0x070B, 0x070B, 0x410},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastRegister);
        network.clearLog();
        if (c.failingRegister)
            sw.failOn(RegisterOp::Write, *c.failingRegister);
        const RegisterStatus status = writeCounterKinds(*registers, c.ports, c.countKind, c.thirdKind);
        QStringList expected;
        // The loop ends at the failing register, so a write after the failure would make the log
        // differ. With no failing register set, the comparison with the empty optional is false
        // and no line gets " failed".
        for (int reg = 0x0700; reg <= c.lastRegister; ++reg)
            expected << QStringLiteral("write %1 = %2").arg(hex4(reg), hex4(c.value)) +
                            (reg == c.failingRegister ? QStringLiteral(" failed") : QString());
        EXPECT_EQ(network.log(), expected);
        if (c.failingRegister) {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error(), (RegisterError{RegisterOp::Write, *c.failingRegister, c.value, kMac}));
        } else {
            EXPECT_TRUE(status);
        }
    }
}

// Here each register is read, changed and written back, so the Rx and Tx kinds survive: in each
// half 0x3F becomes 0x2F, and 0x2F | 0x2F << 6 = 0x0BEF.
TEST_F(CounterControl, TheThirdKindIsChangedInEveryPairRegisterUntilAFailure) {
    struct Case {
        std::optional<RegisterOp> failOp;
        int failRegister;
        QStringList tail; // log from register 0x0703 on
    };
    const QList<Case> cases{
        {{}, 0, {"read 0x0703 -> 0x0FFF", "write 0x0703 = 0x0BEF"}},
        {RegisterOp::Read, 0x0703, {"read 0x0703 failed"}},
        {RegisterOp::Write, 0x0703, {"read 0x0703 -> 0x0FFF", "write 0x0703 = 0x0BEF failed"}},
    };
    for (const Case &c : cases) {
        for (int k = 0; k < 12; ++k)
            sw.setReg(0x0700 + k, 0x0FFF);
        network.clearLog();
        if (c.failOp)
            sw.failOn(*c.failOp, c.failRegister);
        // 8 ports make four pair registers, 0x0700 to 0x0703. With a read and a write for each,
        // the lines for 0x0703 start at index 6 of the log.
        const RegisterStatus status = writeThirdCounterKind(*registers, 8, MibCounter::CrcErrors);
        QStringList log = network.log();
        EXPECT_EQ(log.mid(0, 2), (QStringList{"read 0x0700 -> 0x0FFF", "write 0x0700 = 0x0BEF"}));
        EXPECT_EQ(log.mid(6), c.tail);
        EXPECT_EQ(status.ok(), !c.failOp.has_value());
    }
}

// A limit code other than 0 is taken as it is; a 0 is replaced by 100 plus the port's link speed
// code. So chip 0 gets Rx 1 from its limit and Tx 101 from its 100M link. Speed code 3 becomes
// 103, a code that has no rate.
TEST_F(CounterControl, TheRateTableTakesBandwidthCodesAndTheLinkSpeedWhereThereIsNoLimit) {
    PortRates rates;
    // Pair 0: chip 0 Rx 1 Tx 0; chip 1 Rx 0 Tx 7. Pair 1: no limits.
    sw.setReg(0x020A, 0x0001 | 0x7000);
    sw.setReg(0x0619, 0x0001 | 0x0200); // chip 0 100M, chip 1 1000M
    sw.setReg(0x061A, 0x0000 | 0x0300); // chip 2 10M, chip 3 speed code 3
    EXPECT_TRUE(fillPortRateTable(*registers, 24, 0, rates));
    EXPECT_EQ((std::array<int, 4>{rates.RxRate[0], rates.RxRate[1], rates.RxRate[2], rates.RxRate[3]}),
              (std::array<int, 4>{1, 102, 100, 103}));
    EXPECT_EQ((std::array<int, 4>{rates.TxRate[0], rates.TxRate[1], rates.TxRate[2], rates.TxRate[3]}),
              (std::array<int, 4>{101, 7, 100, 103}));
    // 24 reads of the limits come first, then 24 of the link speeds, so index 24 is the first link
    // read.
    const QStringList log = network.log();
    ASSERT_EQ(log.size(), 48);
    EXPECT_EQ(log[0], "read 0x020A -> 0x7001");
    EXPECT_EQ(log[1], "read 0x020A -> 0x7001"); // once per port
    EXPECT_EQ(log[24], "read 0x0619 -> 0x0201");
}

// -1 marks an entry that was not written. A failure on the very first read leaves it. With 0x020B,
// pair 0 has been read for two ports and the third read fails, so port 2 already holds its limit
// code 0. With 0x0619, the limits are complete but the first link read fails, and the 0 is not
// replaced.
TEST_F(CounterControl, AFailedRateReadEndsTheFillingAtOnce) {
    struct Case {
        int failRegister;
        int reads;
        int rx1; // port 2's Rx rate afterwards
    };
    for (const Case &c : {Case{0x020A, 1, -1}, Case{0x020B, 3, 0}, Case{0x0619, 25, 0}}) {
        PortRates rates;
        rates.RxRate[1] = -1;
        network.clearLog();
        sw.failOn(RegisterOp::Read, c.failRegister);
        EXPECT_FALSE(fillPortRateTable(*registers, 24, 0, rates));
        EXPECT_EQ(network.log().size(), c.reads);
        EXPECT_EQ(rates.RxRate[1].load(), c.rx1);
    }
}

// --- a change of the counter kinds: writes, the list rebuild, the wait ---

struct KindChange : CounterControl {
    FakeClock clock{&network}; // notes its waits in the log

    KindChange() {
        // 13 pair registers cover the largest layout of 26 ports. Starting from kind 3 everywhere
        // lets a test tell a changed register from one that was left alone.
        for (int k = 0; k < 13; ++k)
            sw.setReg(0x0700 + k, 0x0FFF); // every kind 3
    }
    SwitchContext context(int ports, int variant) {
        // The program's own clock goes in here, but the one-second pause of a kind change uses the
        // clock handed to changeCounterKinds, so it is the fixture's clock that notes it.
        const SwitchEnvironment environment(network, programClock(), PortRateTable, DiscoveredSwitchCount);
        return SwitchContext(environment, {kMac, kKey}, PortLayout{variant, ports});
    }
    // The rebuild's reads of the pair registers as they are now, up to a failing one.
    QStringList rebuildLog(int ports, int variant, std::optional<int> failing = {}) const {
        // Takes the register values at the moment of the call, so it must be called after the
        // change under test; called earlier, it would expect the old kinds.
        QStringList log;
        for (int u = 0; u < ports; ++u) {
            const int reg = 0x0700 + PortMap::userToChip(variant, u) / 2;
            // An empty optional matches no register, so without a failing one the log covers all
            // ports. With one, it ends at that line, as the rebuild does.
            if (reg == failing)
                return log << QStringLiteral("read %1 failed").arg(hex4(reg));
            log << QStringLiteral("read %1 -> %2").arg(hex4(reg), hex4(sw.reg(reg)));
        }
        return log;
    }
};

// The order matters to the user of the list: it is read after the writes, so it shows the new
// kinds. The pause comes last and only where counts are shown; in utilisation there is none.
TEST_F(KindChange, CountKindsAreWrittenThenTheListIsRebuiltThenCountsWaitASecond) {
    struct Case {
        const char *name;
        int ports;
        int variant;
        int countKind;
        bool utilisation;
        int value;        // written to every pair register
        QString unit;     // of the receive counters afterwards
        QStringList wait; // after the rebuild
    };
    const Case cases[] = {
        {"packets", 24, 0, MibCounter::Packets, false, 0x555, "packets", {"wait 1000 ms"}},
        {"bytes on 26 ports, neighbours swapped", 26, 1, MibCounter::Bytes, false, 0x410, "bytes", {"wait 1000 ms"}},
        {"utilisation: bytes, no wait", 24, 0, MibCounter::Bytes, true, 0x410, "%", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        network.clearLog();
        const CounterKindChange change =
            changeCounterKinds(context(c.ports, c.variant), c.countKind, MibCounter::Drops, c.utilisation, clock);
        QStringList expected;
        for (int k = 0; k < c.ports / 2; ++k)
            expected << QStringLiteral("write %1 = %2").arg(hex4(0x0700 + k), hex4(c.value));
        expected << rebuildLog(c.ports, c.variant) << c.wait;
        EXPECT_EQ(network.log(), expected);
        EXPECT_TRUE(change.written);
        ASSERT_TRUE(change.list.ok());
        ASSERT_EQ(change.list.value.rows.size(), c.ports);
        // The last row comes from the last pair register, so its unit shows that the writes
        // reached the end of the layout.
        EXPECT_EQ(change.list.value.rows.last()[RxUnitColumn], c.unit);
        EXPECT_EQ(change.list.value.thirdTitle, "Drop Count");
    }
}

// A failed write ends the writing but not the change: the list is still rebuilt and the one-second
// wait still follows. A failed rebuild read leaves written successful and sets the list's error.
// The two results therefore have to be checked separately.
TEST_F(KindChange, AFailureAtEachStepIsReturnedAndWhatFollowsIt) {
    struct Case {
        const char *name;
        RegisterOp op;
        int reg;
        int lastWritten; // pair registers written, the failing one included
        bool writeFails;
        bool listFails;
    };
    const Case cases[] = {
        {"first write", RegisterOp::Write, 0x0700, 0x0700, true, false},
        {"a write halfway", RegisterOp::Write, 0x0705, 0x0705, true, false},
        {"last write", RegisterOp::Write, 0x070B, 0x070B, true, false},
        {"first rebuild read", RegisterOp::Read, 0x0700, 0x070B, false, true},
        {"a rebuild read halfway", RegisterOp::Read, 0x0702, 0x070B, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has written some or all of these registers. They must hold kind 3 again,
        // or the rows after a failed write would show leftovers.
        for (int k = 0; k < 13; ++k)
            sw.setReg(0x0700 + k, 0x0FFF);
        network.clearLog();
        sw.failOn(c.op, c.reg);
        const CounterKindChange change =
            changeCounterKinds(context(24, 0), MibCounter::Packets, MibCounter::Drops, false, clock);
        QStringList expected;
        for (int reg = 0x0700; reg <= c.lastWritten; ++reg)
            expected << QStringLiteral("write %1 = 0x0555").arg(hex4(reg)) +
                            (c.writeFails && reg == c.reg ? QStringLiteral(" failed") : QString());
        // The list follows a failed write too, and shows what the switch holds.
        expected << rebuildLog(24, 0, c.listFails ? std::optional(c.reg) : std::nullopt) << "wait 1000 ms";
        EXPECT_EQ(network.log(), expected);
        if (c.writeFails) {
            ASSERT_FALSE(change.written);
            EXPECT_EQ(change.written.error(), (RegisterError{RegisterOp::Write, c.reg, 0x555, kMac}));
            ASSERT_TRUE(change.list.ok());
            ASSERT_EQ(change.list.value.rows.size(), 24);
            // If the write to 0x0700 itself fails, the first row still has the old kind 3. If
            // 0x0705 or 0x070B fails, 0x0700 is already changed and the first row reads "packets",
            // while the last row keeps the old unit.
            EXPECT_EQ(change.list.value.rows.first()[RxUnitColumn],
                      c.reg == 0x0700 ? "Collision packet count" : "packets");
            EXPECT_EQ(change.list.value.rows.last()[RxUnitColumn], "Collision packet count");
        } else {
            EXPECT_TRUE(change.written);
            EXPECT_EQ(change.list.error, (RegisterError{RegisterOp::Read, c.reg, 0, kMac}));
            // Two rows come from each pair register read before the failure: none for 0x0700, four
            // for 0x0702.
            EXPECT_EQ(change.list.value.rows.size(), 2 * (c.reg - 0x0700)); // the rows before it stay
        }
    }
}

// After a failed read or write the registers behind it are left alone, but the rebuild still runs
// over all ports. It can read 0x0703 then, because the failure was set for one access only.
TEST_F(KindChange, TheThirdKindIsChangedInPlaceThenTheListIsRebuiltWithoutAWait) {
    struct Case {
        const char *name;
        std::optional<RegisterOp> failOp;
        int failRegister;
        int lastTouched; // pair registers read (and written) before the rebuild
        bool rebuildFails;
    };
    const Case cases[] = {
        {"all answered", {}, 0, 0x070B, false},
        {"a read fails", RegisterOp::Read, 0x0703, 0x0703, false},
        {"a write fails", RegisterOp::Write, 0x0703, 0x0703, false},
        {"the rebuild fails", RegisterOp::Read, 0x0704, 0x070B, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 13; ++k)
            sw.setReg(0x0700 + k, 0x0FFF);
        network.clearLog();
        // The rebuild's failure: the pair register's second read, after the change read it once.
        if (c.failOp)
            sw.failOn(*c.failOp, c.failRegister, c.rebuildFails ? 2 : 1);
        const CounterKindChange change = changeThirdCounterKind(context(24, 0), MibCounter::CrcErrors, false);
        QStringList expected;
        // After a failed read there is nothing to write back, so the log of the change ends with
        // that line. A failed write is the last line too, since lastTouched is the failing
        // register.
        for (int reg = 0x0700; reg <= c.lastTouched; ++reg) {
            const bool failing = c.failOp && !c.rebuildFails && reg == c.failRegister;
            if (failing && *c.failOp == RegisterOp::Read) {
                expected << QStringLiteral("read %1 failed").arg(hex4(reg));
                break;
            }
            expected << QStringLiteral("read %1 -> 0x0FFF").arg(hex4(reg))
                     << QStringLiteral("write %1 = 0x0BEF").arg(hex4(reg)) +
                            (failing ? QStringLiteral(" failed") : QString());
        }
        expected << rebuildLog(24, 0, c.rebuildFails ? std::optional(c.failRegister) : std::nullopt);
        EXPECT_EQ(network.log(), expected); // no wait
        // A failure in the rebuild does not count against the change, which had written all its
        // registers by then.
        EXPECT_EQ(change.written.ok(), !c.failOp || c.rebuildFails);
        if (!change.written) {
            // The error of a write carries the value that was to be written, the error of a read
            // carries 0.
            const int value = *c.failOp == RegisterOp::Write ? 0x0BEF : 0;
            EXPECT_EQ(change.written.error(), (RegisterError{*c.failOp, c.failRegister, value, kMac}));
        }
        EXPECT_EQ(change.list.ok(), !c.rebuildFails);
        if (!c.rebuildFails) { // the kinds as the switch holds them: pairs after a failure keep theirs
            // The title follows the first port, whose register was changed in all these cases. The
            // last row shows the difference: with a failure at 0x0703, register 0x070B still holds
            // 0x0FFF and so kind 3.
            EXPECT_EQ(change.list.value.thirdTitle, "CRC Error Count");
            EXPECT_EQ(change.list.value.rows.last()[ThirdUnitColumn],
                      c.failOp ? "Collision packet count" : "CRC error packet count");
        }
    }
}

// A unit moves into the header when all rows agree on it, and its column is then listed as hidden.
// The unit columns keep their own header texts even when hidden. With no rows the titles stay
// bare, but all three unit columns are hidden.
TEST(MibCounterTexts, AUnitEveryRowSharesMovesIntoItsCountersHeader) {
    const QStringList titles = mibCounterHeaders();
    const QStringList bytes{"1", "0", "bytes", "0", "bytes", "0", "packets"};
    const QStringList packets{"2", "0", "packets", "0", "bytes", "0", "packets"};
    const QStringList percent{"3", "0.0000", "%", "0.0000", "%", "0.0000", "%"};
    struct Case {
        const char *name;
        QList<QStringList> rows;
        QStringList texts;
        QList<int> hidden;
    };
    const QString port = QStringLiteral("Port");
    const Case cases[] = {
        {"one unit each",
         {bytes, bytes},
         {port, "Rx Counter (bytes)", "Rx unit", "Tx Counter (bytes)", "Tx unit", "Drop Count (packets)",
          "unit(packets)"},
         {RxUnitColumn, TxUnitColumn, ThirdUnitColumn}},
        {"the receive units differ",
         {bytes, packets},
         {port, "Rx Counter", "Rx unit", "Tx Counter (bytes)", "Tx unit", "Drop Count (packets)", "unit(packets)"},
         {TxUnitColumn, ThirdUnitColumn}},
        {"utilisation",
         {percent},
         {port, "Rx Counter (%)", "Rx unit", "Tx Counter (%)", "Tx unit", "Drop Count (%)", "unit(packets)"},
         {RxUnitColumn, TxUnitColumn, ThirdUnitColumn}},
        {"no rows: no unit known", {}, titles, {RxUnitColumn, TxUnitColumn, ThirdUnitColumn}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(counterHeadersWithUnits(titles, c.rows), (CounterHeaders{c.texts, c.hidden}));
    }
    // The unit is added to the title passed in, so a third column renamed for another kind keeps
    // its name and gets the unit of its rows in brackets.
    QStringList crc = titles;
    crc[ThirdCounterColumn] = thirdCounterTitle(MibCounter::CrcErrors);
    const QStringList crcRow{"1", "0", "bytes", "0", "bytes", "0", counterUnitText(MibCounter::CrcErrors)};
    EXPECT_EQ(counterHeadersWithUnits(crc, {crcRow}).texts[ThirdCounterColumn],
              "CRC Error Count (CRC error packet count)");
}

// A field with a comma or a quote is put in quotes and its inner quotes are doubled; plain fields
// stay bare. The last row ends with a line break as well.
TEST(MibCounterTexts, CsvQuotesWhatNeedsQuotingAndHasAHeaderLine) {
    EXPECT_EQ(countersCsv({"Port", "Rx Counter", "Rx unit"}, {{"1", "5000", "bytes"}, {"G1", "12", "a, \"b\""}}),
              "Port,Rx Counter,Rx unit\n1,5000,bytes\nG1,12,\"a, \"\"b\"\"\"\n");
}

TEST(MibCounterTexts, TrafficHistoryKeepsTheWindow) {
    // Points come at 0, 20, 40, 60, 80 and 100 s. With a window of 60 s the newest one sets the
    // limit at 100 - 60 = 40, and the point exactly on the limit is kept.
    TrafficHistory history(60);
    for (int s = 0; s <= 100; s += 20)
        history.add(3, {double(s), double(s), 0});
    QList<double> kept;
    for (const auto &point : history.points(3))
        kept << point.seconds;
    EXPECT_EQ(kept, (QList<double>{40, 60, 80, 100}));
    history.add(26, {0, 0, 0}); // no such port: ignored
}

} // namespace
