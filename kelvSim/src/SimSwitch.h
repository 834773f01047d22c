// One simulated switch: its register file and the registers that act
// (controller save, restart, MAC mailbox, PHY access, counters). Time is
// passed in by the caller, so the behaviour can be stepped in tests.
#pragma once

#include "CounterBank.h"
#include "PhyBank.h"
#include "Profile.h"

#include <unordered_map>

namespace kelvsim {

namespace reg {
inline constexpr std::uint16_t ResetControl = 0x0000;
inline constexpr std::uint16_t SystemInfo = 0x0006;
inline constexpr std::uint16_t AuthKey = 0x0209;
inline constexpr std::uint16_t MacMailbox = 0x0408;
inline constexpr std::uint16_t PhyControl = 0x0500;
inline constexpr std::uint16_t PhyWriteData = 0x0501;
inline constexpr std::uint16_t PhyReadData = 0x0502;
} // namespace reg

namespace bits {
inline constexpr std::uint32_t ResetAck = 1u << 0;       // 0x0006
inline constexpr std::uint32_t Controller = 1u << 1;     // 0x0006
inline constexpr std::uint32_t SaveRequest = 1u << 2;    // 0x0006
inline constexpr std::uint32_t Restart = 1u << 1;        // 0x0000
inline constexpr std::uint32_t MailboxPending = 1u << 3; // 0x0408
inline constexpr std::uint32_t PhyWrite = 1u << 14;      // 0x0500
} // namespace bits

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
