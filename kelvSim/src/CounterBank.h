// The MIB counters of one switch: each chip port has a receive, a transmit
// and a third counter whose reading grows with time at the port's rate for
// the kind chosen in its counter control field, wrapping at 2^32.
#pragma once

#include "Profile.h"

namespace kelvsim {

class CounterBank {
public:
    CounterBank(const SwitchProfile &profile, Millis now);

    // reg in 0x070D..0x075A; `control` is the port pair's counter control value.
    std::uint32_t read(std::uint16_t reg, std::uint32_t control, Millis now) const;
    void write(std::uint16_t reg, std::uint32_t value, Millis now);
    // The kinds of a port pair changed: its six counters start again.
    void restartPair(int pairIndex, Millis now);
    void restartAll(Millis now);

private:
    struct Counter {
        std::uint32_t base = 0;
        Millis since = 0;
    };
    enum Slot { Receive = 0, Transmit = 1, Third = 2 };

    std::uint32_t ratePerSecond(int port, Slot slot, unsigned kind) const;

    const std::array<PortTraffic, kChipPorts> traffic_;
    const std::uint32_t frameSize_;
    const std::uint32_t start_;
    std::array<std::array<Counter, 3>, kChipPorts> counters_{};
};

} // namespace kelvsim
