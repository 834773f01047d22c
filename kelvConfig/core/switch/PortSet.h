// A set of user ports (0..23 = ports 1..24, 24 and 25 = G1 and G2) and its
// forms on the switch: chip bits (bit c = chip port c) and the register pair
// of a bit-set register (chip ports 0-15 in bits 0-15 of the first register,
// chip ports 16-25 in bits 0-9 of the second).
//
// Conversions go through the port map of a variant, for a switch of a port
// count. A switch of 24 ports has no G1 and G2: going to bits they are
// dropped (their bits stay 0), and coming from bits they are never set (the
// bits of chip ports 24 and 25 are ignored). Any other port count converts
// all 26 ports. Bits of no chip port (above bit 25 of the chip bits, above
// bit 15 of the first register, above bit 9 of the second) are ignored.
#pragma once

#include <cstdint>
#include <initializer_list>

class PortSet {
public:
    static constexpr int MaxPorts = 26;

    // The low/high values of a bit-set register pair.
    struct RegisterPair {
        int low = 0;
        int high = 0;
        friend bool operator==(const RegisterPair &, const RegisterPair &) = default;
    };

    PortSet() = default;
    // User ports outside 0..25 are left out.
    PortSet(std::initializer_list<int> userPorts);
    // Every port of a switch of `portCount` ports: 1..24, and G1, G2 unless it has 24.
    static PortSet allPorts(int portCount);
    // The ports whose bits lie in the first (chip ports 0-15) or the second
    // register of a pair, for a reading of one register alone.
    static PortSet inLowRegister(int variant, int portCount);
    static PortSet inHighRegister(int variant, int portCount);

    bool contains(int userPort) const;
    // Outside 0..25 does nothing.
    void set(int userPort, bool member = true);
    bool isEmpty() const { return bits_ == 0; }
    int count() const;

    int chipBits(int variant, int portCount) const;
    static PortSet fromChipBits(int bits, int variant, int portCount);
    RegisterPair registerPair(int variant, int portCount) const;
    static PortSet fromRegisterPair(int low, int high, int variant, int portCount);

    // The chip bits held in a register pair, and the pair that holds chip
    // bits, for code that works on chip ports without a port map.
    static int chipBitsOfRegisterPair(int low, int high);
    static RegisterPair registerPairOfChipBits(int chipBits);

    friend PortSet operator|(PortSet a, PortSet b) { return PortSet(a.bits_ | b.bits_); }
    friend PortSet operator&(PortSet a, PortSet b) { return PortSet(a.bits_ & b.bits_); }
    friend PortSet operator-(PortSet a, PortSet b) { return PortSet(a.bits_ & ~b.bits_); }
    friend bool operator==(const PortSet &, const PortSet &) = default;

private:
    explicit PortSet(std::uint32_t bits) : bits_(bits) {}

    std::uint32_t bits_ = 0; // bit u = user port u
};
