// From the switch's counters to the families' counter values: one pass of
// the MIB counter polling on a fixed switch, which family a counter belongs
// to (by the kind its control register sets), and its 64-bit total carried
// across the switch's 32-bit wraps.
#pragma once

#include "SwitchMetrics.h"

#include "core/status/PortCounterPolling.h"
#include "core/status/PortCounterTable.h"
#include "core/switch/PortMap.h"

#include <cstdint>
#include <optional>

// One pass of the MIB counter polling over every port of a switch, with the
// switch's own key through `library`, accumulated into `state`; none when
// the pass did not end.
std::optional<CounterPass> readCounterPass(PollingState &state, const SwitchIdentity &identity,
                                           const PortLayout &layout, Clock &clock,
                                           SwitchLibrary &library = switchLibrary());

// The family of a counter of `slot` whose control register reads `kind`;
// none for a kind the chip does not name.
std::optional<kelvmetrics::CounterKind> metricKind(CounterSlot slot, int kind);

// The 64-bit total of one running 32-bit counter: its first reading plus
// the difference of every reading from the one before, across a wrap past
// 2^32 as well. It equals the switch's counter until its first wrap and goes
// on growing after it; a failed reading changes nothing (the next
// difference covers the gap). A switch that restarted starts its counters
// again: a step more than `mostPerSecond` allows for the time between the
// readings is such a restart, and the total counts on from the new reading.
class CarriedCounter {
public:
    // A reading taken at `seconds` (any steady time base); the new total.
    std::uint64_t add(std::uint32_t reading, double seconds, double mostPerSecond) {
        if (!total_) {
            total_ = reading;
        } else {
            const std::uint32_t difference = reading - last_; // across one wrap as well
            const double elapsed = seconds - lastSeconds_;
            const bool restarted = elapsed > 0 && double(difference) > mostPerSecond * elapsed;
            *total_ += restarted ? reading : difference;
        }
        last_ = reading;
        lastSeconds_ = seconds;
        return *total_;
    }
    std::optional<std::uint64_t> total() const { return total_; }
    void clear() { *this = {}; }

private:
    std::optional<std::uint64_t> total_;
    std::uint32_t last_ = 0;
    double lastSeconds_ = 0;
};

// The most a counter of kind `kind` on user port `userPort` can count per
// second: a quarter more than its port's fastest link carries (bytes, or the
// smallest frames with their gaps). More between two readings means the
// switch restarted rather than wrapped.
double mostPerSecond(int userPort, kelvmetrics::CounterKind kind);
