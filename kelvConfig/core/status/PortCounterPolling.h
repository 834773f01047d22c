// The polling run of the MIB counter page, without widgets.
//
// The page and its run share a PollingState: the polling token (every
// Start, Stop, Clear Counter and mode change advances it; a run ends when
// it no longer holds the token) and the accumulated sums. A run reads the
// three counters of every port, builds the texts of the whole pass and
// hands them to the UI thread in one step; then it sleeps the counter
// polling interval through the program's clock.
#pragma once

#include "core/base/Clock.h"
#include "core/status/CounterAccumulator.h"
#include "core/status/PortCounterTable.h"
#include "core/base/ProgramState.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchLibrary.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// One counter of one pass; absent cells (failed reads) keep what the list shows.
struct CounterCell {
    QString text;
    std::uint64_t sum = 0;
    std::optional<double> ratePerSecond; // difference per second; none on a baseline
    double utilisation = 0;              // percent; utilisation mode only
    friend bool operator==(const CounterCell &, const CounterCell &) = default;
};

struct CounterPassPort {
    std::array<std::optional<CounterCell>, CounterSlotCount> cells;
};

// Everything one pass read, handed over as a whole.
struct CounterPass {
    int token = 0;
    bool utilisation = false;
    double seconds = 0; // since the run started, for the plot
    QList<CounterPassPort> ports;
};

class PollingState {
public:
    int token() const { return token_.load(); }
    // UI thread: ends the current run at its next check.
    int advanceToken() { return ++token_; }
    // Sums and last readings of ports 0..portCount-1 to 0. A pass in flight
    // is not shown afterwards: its texts would mix the old sums with the new.
    void clearSums(int portCount);
    std::uint64_t sum(int port, CounterSlot slot) const;
    std::uint32_t lastReading(int port, CounterSlot slot) const;

private:
    friend class CounterPollingRun;
    mutable std::mutex mutex_;
    std::atomic<int> token_{0};
    std::atomic<int> clears_{0};
    CounterAccumulator sums_;
};

struct CounterPollingSetup {
    int token = 0;           // the token this run holds
    SwitchIdentity identity; // the active switch when the run started
    int portCount = 0;
    int portMapVariant = 0;
    bool utilisation = false;
    bool onePass = false; // one pass, no sleep: a reading on demand while polling is stopped
    // Polls `identity` with its own key whatever the active switch is: a
    // tool that polls several switches at once, one run each.
    bool fixedSwitch = false;
    // The library every read goes through, and the active switch the run
    // follows (unless it polls a fixed switch); the program's unless the
    // caller hands in its own. The worker reads nothing else.
    SwitchLibrary *library = &switchLibrary();
    const ActiveSwitch *active = &activeSwitch();
    // A first pass that only took baselines (the sums had been cleared) is
    // followed by the next after FirstReadingDelay instead of a whole
    // interval, so the first counts show at once.
    bool firstReadingSoon = false;
};

constexpr std::chrono::seconds FirstReadingDelay{1};

struct CounterPollingHooks {
    // Runs on the UI thread with the whole table of a pass; only while the
    // run still holds the token and no clear came in between.
    std::function<void(const CounterPass &pass)> showPass;
};

enum class PollingEnd {
    TokenChanged,  // Stop, Clear Counter, a mode change, or the page asked to stop
    SwitchChanged, // the active switch is no longer the one the run polls
    OnePassDone,   // a one-pass run read its pass
};

// Runs passes until the token changes, `stop` is set or the active switch
// changes (a one-pass run ends after its pass). Each read goes to the switch
// the run started on, with the key the active switch has at that moment
// (unless the run polls a fixed switch); the
// interval (CounterPollingInterval, at least one second) is read anew before
// every sleep.
PollingEnd runCounterPolling(PollingState &state, const CounterPollingSetup &setup, const PortRates &rates,
                             Clock &clock, const std::atomic<bool> &stop, const CounterPollingHooks &hooks);
