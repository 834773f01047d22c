// The PHYs behind a simulated switch chip, as its PHY access registers reach
// them: PHY address a is the PHY of chip port a. A PHY that is not fitted
// (an address beyond the switch's ports, or a gigabit PHY reported absent)
// reads 0xFFFF, as an MDIO bus with nobody answering does, and ignores
// writes. Each PHY has 32 registers: 0 control (bit 15 resets the PHY to its
// power-on values and clears itself), 1 status (read only; bit 2 is the
// port's link), 2 and 3 the PHY identifier (read only), the rest storage.
#pragma once

#include <array>
#include <cstdint>

namespace kelvsim {

// What the PHY of one chip port looks like at the time of an access.
struct PhyPort {
    bool fitted = true;
    bool linkUp = false;
};

class PhyBank {
public:
    static constexpr unsigned kAddresses = 32;
    static constexpr unsigned kRegisters = 32;
    static constexpr std::uint16_t kAbsent = 0xFFFF;

    PhyBank() { reset(); }

    // Every PHY to its power-on values.
    void reset();
    std::uint16_t read(unsigned address, unsigned reg, const PhyPort &port) const;
    void write(unsigned address, unsigned reg, std::uint16_t value, const PhyPort &port);

private:
    using Registers = std::array<std::uint16_t, kRegisters>;
    static Registers powerOn();

    std::array<Registers, kAddresses> phys_{};
};

} // namespace kelvsim
