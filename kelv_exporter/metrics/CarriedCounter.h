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
// switch's own key, accumulated into `state`; none when the pass did not end.
std::optional<CounterPass> readCounterPass(PollingState &state, const SwitchIdentity &identity,
                                           const PortLayout &layout, Clock &clock);

// The family of a counter of `slot` whose control register reads `kind`;
// none for a kind the chip does not name.
std::optional<kelvmetrics::CounterKind> metricKind(CounterSlot slot, int kind);

// The 64-bit total of one running 32-bit counter: its first reading plus
// what the counter accumulator (CounterAccumulator) added since, so the
// total equals the switch's counter until its first wrap and goes on
// growing after it. A switch that restarted starts its counters again,
// which the accumulator takes for a wrap; told so, the total counts on
// from the new reading instead of adding the wrap's 2^32.
class CarriedCounter {
public:
    // `lastReading` and `sum` as the accumulator holds them after a reading.
    std::uint64_t total(std::uint32_t lastReading, std::uint64_t sum, bool restarted = false) {
        if (!base_)
            base_ = lastReading >= sum ? lastReading - sum : 0;
        else if (restarted && sum - lastSum_ >= lastReading)
            discount_ += sum - lastSum_ - lastReading;
        lastSum_ = sum;
        return *base_ + sum - discount_;
    }
    bool known() const { return base_.has_value(); }
    void clear() { *this = {}; }

private:
    std::optional<std::uint64_t> base_;
    std::uint64_t lastSum_ = 0;
    std::uint64_t discount_ = 0;
};

// The most a counter of kind `kind` on user port `userPort` can count per
// second: a quarter more than its port's fastest link carries (bytes, or the
// smallest frames with their gaps). More between two readings means the
// switch restarted rather than wrapped.
double mostPerSecond(int userPort, kelvmetrics::CounterKind kind);
