#pragma once

#include "core/base/Clock.h"
#include "core/status/PortCounterTable.h"

#include <array>
#include <cstdint>
#include <optional>

// Accumulates running 32-bit counters. The switch never clears them; the
// page keeps its own sums (64-bit, so a fast port does not overflow them
// within minutes) and adds the difference of successive readings, across a
// wrap past 2^32.
class CounterAccumulator {
public:
    struct Sample {
        std::uint64_t difference = 0; // 0 on a baseline
        bool baseline = false;        // first reading: only remembered
        std::uint64_t sum = 0;
        std::optional<std::int64_t> secondsSinceSample; // whole seconds since the last utilisation sample
        std::optional<double> secondsSinceReading;      // since the last successful reading of this counter
    };

    // A successful reading at `now`. With `utilisationSample` the sample time
    // moves to now.
    Sample add(int port, CounterSlot slot, std::uint32_t reading, Clock::TimePoint now, bool utilisationSample);
    // A failed reading: receive and transmit start again from a baseline,
    // the third counter keeps its state.
    void readFailed(int port, CounterSlot slot);
    // Sums and last readings of ports 0..portCount-1 to 0; sample times stay.
    void clear(int portCount);

    std::uint64_t sum(int port, CounterSlot slot) const { return at(port, slot).sum; }
    std::uint32_t lastReading(int port, CounterSlot slot) const { return at(port, slot).last; }

private:
    struct State {
        std::uint64_t sum = 0;
        std::uint32_t last = 0;
        std::optional<Clock::TimePoint> sampleTime;
        std::optional<Clock::TimePoint> readTime;
    };
    State &at(int port, CounterSlot slot) { return states_[size_t(port)][size_t(slot)]; }
    const State &at(int port, CounterSlot slot) const { return states_[size_t(port)][size_t(slot)]; }
    std::array<std::array<State, CounterSlotCount>, MibCounter::MaxPorts> states_{};
};
