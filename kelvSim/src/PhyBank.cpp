#include "PhyBank.h"

namespace kelvsim {
namespace {

constexpr unsigned kControl = 0;
constexpr unsigned kStatus = 1;
constexpr unsigned kIdHigh = 2;
constexpr unsigned kIdLow = 3;
constexpr std::uint16_t kReset = 1u << 15;
constexpr std::uint16_t kLinkStatus = 1u << 2;

} // namespace

PhyBank::Registers PhyBank::powerOn() {
    Registers r{};
    r[kControl] = 0x3100; // auto-negotiation on, 100 Mbit/s, full duplex
    r[kStatus] = 0x7869;  // abilities, auto-negotiation complete; the link bit comes from the port
    r[kIdHigh] = 0x0022;
    r[kIdLow] = 0x1619;
    return r;
}

void PhyBank::reset() { phys_.fill(powerOn()); }

std::uint16_t PhyBank::read(unsigned address, unsigned reg, const PhyPort &port) const {
    if (address >= kAddresses || reg >= kRegisters || !port.fitted)
        return kAbsent;
    const std::uint16_t value = phys_[address][reg];
    if (reg == kStatus)
        return static_cast<std::uint16_t>((value & ~kLinkStatus) | (port.linkUp ? kLinkStatus : 0));
    return value;
}

void PhyBank::write(unsigned address, unsigned reg, std::uint16_t value, const PhyPort &port) {
    if (address >= kAddresses || reg >= kRegisters || !port.fitted)
        return;
    if (reg == kStatus || reg == kIdHigh || reg == kIdLow)
        return;
    if (reg == kControl && (value & kReset)) {
        phys_[address] = powerOn(); // the reset bit clears itself when the reset is done
        return;
    }
    phys_[address][reg] = value;
}

} // namespace kelvsim
