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
// growing after it.
class CarriedCounter {
public:
    // `lastReading` and `sum` as the accumulator holds them after a reading.
    std::uint64_t total(std::uint32_t lastReading, std::uint64_t sum) {
        if (!base_)
            base_ = lastReading >= sum ? lastReading - sum : 0;
        return *base_ + sum;
    }
    bool known() const { return base_.has_value(); }
    void clear() { base_.reset(); }

private:
    std::optional<std::uint64_t> base_;
};
