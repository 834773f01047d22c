#include "SimSwitch.h"

namespace kelvsim {
namespace {

bool isCounter(std::uint16_t address) { return address >= kCounterBase && address <= kCounterLast; }

bool isCounterControl(std::uint16_t address) {
    return address >= kCounterControlBase && address < kCounterControlBase + kChipPorts / 2;
}

} // namespace

SimSwitch::SimSwitch(SwitchProfile profile, const SimSettings &settings, Millis now)
    : faults(profile.faults), profile_(std::move(profile)), settings_(settings), counters_(profile_, now) {
    loadFactory(now);
}

void SimSwitch::loadFactory(Millis now) {
    registers_ = Registers(profile_.registers.begin(), profile_.registers.end());
    phys_.reset();
    counters_.restartAll(now);
}

std::uint32_t SimSwitch::peek(std::uint16_t address) const {
    const auto found = registers_.find(address);
    return found == registers_.end() ? 0 : found->second;
}

void SimSwitch::setController(bool present) {
    profile_.controller = present;
    const std::uint32_t info = peek(reg::SystemInfo) & ~bits::Controller;
    registers_[reg::SystemInfo] = info | (present ? bits::Controller : 0);
}

std::optional<Millis> SimSwitch::nextDeadline() const {
    return earliest(earliest(saveDue_, mailboxDue_), restartEnds_);
}

void SimSwitch::advance(Millis now) {
    if (restartEnds_ && *restartEnds_ <= now)
        finishRestart(now);
    if (saveDue_ && *saveDue_ <= now) {
        saveDue_.reset();
        registers_[reg::SystemInfo] = peek(reg::SystemInfo) & ~bits::SaveRequest;
        snapshot_ = registers_;
    }
    if (mailboxDue_ && *mailboxDue_ <= now) {
        mailboxDue_.reset();
        takeMailboxByte();
    }
}

std::uint32_t SimSwitch::read(std::uint16_t address, Millis now) {
    advance(now);
    if (isCounter(address)) {
        const int port = (address - kCounterBase) % kChipPorts;
        return counters_.read(address, peek(static_cast<std::uint16_t>(kCounterControlBase + port / 2)), now);
    }
    return peek(address);
}

void SimSwitch::write(std::uint16_t address, std::uint32_t value, Millis now) {
    advance(now);
    if (isCounter(address))
        return counters_.write(address, value, now);
    switch (address) {
    case reg::ResetControl:
        registers_[address] = value;
        if (value & bits::Restart)
            startRestart(now);
        return;
    case reg::SystemInfo: return writeSystemInfo(value, now);
    case reg::MacMailbox: return writeMailbox(value, now);
    case reg::PhyControl: registers_[address] = value; return accessPhy(value);
    default: break;
    }
    if (isCounterControl(address) && peek(address) != value)
        counters_.restartPair(address - kCounterControlBase, now);
    registers_[address] = value;
}

void SimSwitch::writeSystemInfo(std::uint32_t value, Millis now) {
    // Bit 1 tells whether the controller is fitted; writes cannot change it.
    value = (value & ~bits::Controller) | (profile_.controller ? bits::Controller : 0);
    registers_[reg::SystemInfo] = value;
    if (profile_.controller && (value & bits::SaveRequest) && !saveDue_ && settings_.saveMs) {
        saveDue_ = now + *settings_.saveMs;
        advance(now); // a zero delay saves at once
    }
}

void SimSwitch::writeMailbox(std::uint32_t value, Millis now) {
    registers_[reg::MacMailbox] = value;
    mailboxDue_.reset();
    if (!profile_.controller || !(value & bits::MailboxPending) || !settings_.macAckMs)
        return;
    mailboxDue_ = now + *settings_.macAckMs;
    advance(now);
}

void SimSwitch::takeMailboxByte() {
    const std::uint32_t value = peek(reg::MacMailbox);
    const unsigned index = value & 0x7;
    if (index < 6) {
        programmed_[index] = static_cast<std::uint8_t>(value >> 8);
        programmedBytes_[index] = true;
    }
    registers_[reg::MacMailbox] = value & ~bits::MailboxPending;
}

std::optional<MacAddress> SimSwitch::programmedMac() const {
    for (bool taken : programmedBytes_)
        if (!taken)
            return std::nullopt;
    return programmed_;
}

void SimSwitch::accessPhy(std::uint32_t control) {
    const unsigned phyRegister = control & 0x1F;
    const unsigned address = control >> 5 & 0x1F;
    const PhyPort port = phyPort(address);
    if (control & bits::PhyWrite)
        phys_.write(address, phyRegister, static_cast<std::uint16_t>(peek(reg::PhyWriteData)), port);
    else
        registers_[reg::PhyReadData] = phys_.read(address, phyRegister, port);
}

// PHY address a belongs to chip port a; the gigabit PHYs can be reported
// absent (0x0102 bits 3 and 4), and the link is the port's link bit in its
// status pair register (0x0619 + a / 2, bit 4 of the port's half).
PhyPort SimSwitch::phyPort(unsigned address) const {
    const std::uint32_t faultBits = peek(reg::Faults);
    PhyPort port;
    const bool gigabitAbsent =
        (address == 24 && (faultBits & bits::GigaPhy1Absent)) || (address == 25 && (faultBits & bits::GigaPhy2Absent));
    port.fitted = address < static_cast<unsigned>(profile_.portCount) && !gigabitAbsent;
    const std::uint32_t status = peek(static_cast<std::uint16_t>(reg::PortStatusBase + address / 2));
    port.linkUp = port.fitted && ((status >> (8 * (address % 2))) & bits::StatusLinkUp);
    return port;
}

void SimSwitch::startRestart(Millis now) {
    ++restartCount_;
    saveDue_.reset();
    mailboxDue_.reset();
    restartEnds_ = now + settings_.restartMs;
    advance(now);
}

void SimSwitch::finishRestart(Millis now) {
    restartEnds_.reset();
    const std::optional<Registers> saved = profile_.controller ? snapshot_ : std::nullopt;
    loadFactory(now);
    if (saved)
        registers_ = *saved;
    std::uint32_t info = peek(reg::SystemInfo) & ~(bits::ResetAck | bits::SaveRequest | bits::Controller);
    registers_[reg::SystemInfo] = info | (profile_.controller ? bits::Controller : 0);
    registers_[reg::ResetControl] = 0;
}

} // namespace kelvsim
