// One simulated switch: its register file and the registers that act
// (controller save, restart, MAC mailbox, PHY access, counters). Time is
// passed in by the caller, so the behaviour can be stepped in tests.
#pragma once

#include "CounterBank.h"
#include "PhyBank.h"
#include "Profile.h"
#include "Registers.h"

#include <unordered_map>

namespace kelvsim {

class SimSwitch {
public:
    SimSwitch(SwitchProfile profile, const SimSettings &settings, Millis now);

    const SwitchProfile &profile() const { return profile_; }
    const MacAddress &mac() const { return profile_.mac; }
    // The key lives in its register, so a key change by the program takes effect.
    std::uint16_t key() const { return static_cast<std::uint16_t>(peek(reg::AuthKey)); }

    // Completes what is due by `now`: a save, a MAC byte taken, the end of a restart.
    void advance(Millis now);
    std::optional<Millis> nextDeadline() const;

    bool restarting() const { return restartEnds_.has_value(); }
    int restartCount() const { return restartCount_; }

    // As the switch answers a get and applies a set.
    std::uint32_t read(std::uint16_t address, Millis now);
    void write(std::uint16_t address, std::uint32_t value, Millis now);
    // Plain storage, no side effects (tests set up states with it).
    void poke(std::uint16_t address, std::uint32_t value) { registers_[address] = value; }
    std::uint32_t peek(std::uint16_t address) const;

    bool controller() const { return profile_.controller; }
    void setController(bool present);

    // Bytes taken from the MAC mailbox; the address once all six have come.
    std::optional<MacAddress> programmedMac() const;
    std::array<bool, 6> programmedBytes() const { return programmedBytes_; }
    bool hasSnapshot() const { return snapshot_.has_value(); }

    FaultSettings faults;

private:
    using Registers = std::unordered_map<std::uint16_t, std::uint32_t>;

    void loadFactory(Millis now);
    void startRestart(Millis now);
    void finishRestart(Millis now);
    void writeSystemInfo(std::uint32_t value, Millis now);
    void writeMailbox(std::uint32_t value, Millis now);
    void takeMailboxByte();
    void accessPhy(std::uint32_t control);
    PhyPort phyPort(unsigned address) const;

    SwitchProfile profile_;
    const SimSettings &settings_;
    Registers registers_;
    PhyBank phys_;
    CounterBank counters_;

    std::optional<Registers> snapshot_; // what the controller saved
    std::optional<Millis> saveDue_;
    std::optional<Millis> mailboxDue_;
    std::optional<Millis> restartEnds_;
    int restartCount_ = 0;

    MacAddress programmed_{};
    std::array<bool, 6> programmedBytes_{};
};

} // namespace kelvsim
