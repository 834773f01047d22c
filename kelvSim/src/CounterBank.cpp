#include "CounterBank.h"

namespace kelvsim {

CounterBank::CounterBank(const SwitchProfile &profile, Millis now)
    : traffic_(profile.traffic), frameSize_(profile.frameSize), start_(profile.counterStart) {
    restartAll(now);
}

std::uint32_t CounterBank::ratePerSecond(int port, Slot slot, unsigned kind) const {
    const PortTraffic &t = traffic_[port];
    if (slot != Third) {
        const std::uint32_t bytes = slot == Receive ? t.rxBytes : t.txBytes;
        return kind == 0 ? bytes : kind == 1 ? bytes / frameSize_ : 0;
    }
    switch (kind) {
    case 1: return t.drops;
    case 2: return t.crcErrors;
    case 3: return t.collisions;
    default: return 0;
    }
}

std::uint32_t CounterBank::read(std::uint16_t reg, std::uint32_t control, Millis now) const {
    const int offset = reg - kCounterBase;
    const int port = offset % kChipPorts;
    const auto slot = static_cast<Slot>(offset / kChipPorts);
    const unsigned kind = control >> (6 * (port % 2) + 2 * slot) & 0x3;
    const Counter &counter = counters_[port][slot];
    const auto elapsed = static_cast<std::uint64_t>(std::max<Millis>(0, now - counter.since));
    const std::uint64_t grown = elapsed * ratePerSecond(port, slot, kind) / 1000;
    return static_cast<std::uint32_t>(counter.base + grown);
}

void CounterBank::write(std::uint16_t reg, std::uint32_t value, Millis now) {
    const int offset = reg - kCounterBase;
    counters_[offset % kChipPorts][offset / kChipPorts] = {value, now};
}

void CounterBank::restartPair(int pairIndex, Millis now) {
    for (int port = 2 * pairIndex; port < 2 * pairIndex + 2 && port < kChipPorts; ++port)
        for (auto &counter : counters_[port])
            counter = {start_, now};
}

void CounterBank::restartAll(Millis now) {
    for (int k = 0; k < kChipPorts / 2; ++k)
        restartPair(k, now);
}

} // namespace kelvsim
