#include "core/status/CounterAccumulator.h"

#include <algorithm>

using MibCounter::MaxPorts;

CounterAccumulator::Sample CounterAccumulator::add(int port, CounterSlot slot, std::uint32_t reading,
                                                   Clock::TimePoint now, bool utilisationSample) {
    State &state = at(port, slot);
    Sample sample;
    if (state.sum == 0 && state.last == 0) {
        sample.baseline = true;
    } else {
        // Unsigned 32-bit subtraction is the difference across one wrap as well.
        sample.difference = std::uint32_t(reading - state.last);
        state.sum += sample.difference;
    }
    state.last = reading;
    sample.sum = state.sum;
    if (state.readTime && !sample.baseline)
        sample.secondsSinceReading = std::chrono::duration<double>(now - *state.readTime).count();
    state.readTime = now;
    if (utilisationSample) {
        // None for a counter never sampled: its utilisation shows 0.
        sample.secondsSinceSample =
            state.sampleTime ? std::chrono::duration_cast<std::chrono::seconds>(now - *state.sampleTime).count()
                             : std::optional<std::int64_t>();
        state.sampleTime = now;
    }
    return sample;
}

void CounterAccumulator::readFailed(int port, CounterSlot slot) {
    if (slot == CounterSlot::Third)
        return;
    State &state = at(port, slot);
    state.sum = 0;
    state.last = 0;
    state.readTime.reset();
}

void CounterAccumulator::clear(int portCount) {
    for (int port = 0; port < std::min(portCount, MaxPorts); ++port)
        for (State &state : states_[size_t(port)]) {
            state.sum = 0;
            state.last = 0;
            state.readTime.reset();
        }
}
