#include "RegisterEncoding.h"

#include "Registers.h"

namespace kelvsim {

std::uint32_t portStatusHalf(const PortState &s, int chipPort) {
    const int speed = s.speedCode >= 0 ? s.speedCode : (chipPort >= 24 ? 2 : 1);
    const auto speedBits = static_cast<std::uint32_t>(speed) & bits::StatusSpeed;
    if (!s.up)
        return speedBits;
    return speedBits | (s.fullDuplex ? bits::StatusFullDuplex : 0) | bits::StatusLinkUp |
           (s.flowControl ? bits::StatusFlowControl : 0);
}

std::map<std::uint16_t, std::uint32_t> factoryRegisters(const SwitchProfile &p, const SwitchHardware &hardware) {
    std::map<std::uint16_t, std::uint32_t> r;
    r[reg::SystemInfo] = p.controller ? bits::Controller : 0;
    r[reg::PortLayout] = static_cast<std::uint32_t>(p.portMapVariant << bits::PortMapShift) |
                         (p.portCount == 24 ? bits::TwentyFourPorts : 0);
    r[reg::AuthKey] = p.key;
    r[reg::GigabitMedia] =
        (hardware.gigabitFibre[0] ? bits::G1Fibre : 0) | (hardware.gigabitFibre[1] ? bits::G2Fibre : 0);
    const std::uint32_t portMask = (1u << p.portCount) - 1;
    r[reg::LoopPorts] = hardware.loopPorts & portMask;
    r[reg::Faults] = hardware.faultBits;
    r[reg::RouterPorts] = hardware.routerPorts;
    // Bytes, bytes and drops for both ports of a pair.
    constexpr std::uint32_t counterKinds = bits::ThirdCountsDrops << bits::ThirdCounterShift;
    for (int k = 0; k < reg::PortPairs; ++k) {
        std::uint32_t status = 0, ability = 0;
        for (int half = 0; half < 2; ++half) {
            const int c = 2 * k + half;
            if (c >= p.portCount)
                continue;
            const int shift = 8 * half;
            status |= portStatusHalf(hardware.ports[c], c) << shift;
            // Every speed the port has, and symmetric pause.
            ability |= (c >= 24 ? bits::AbilityGigabit : bits::AbilityFastEthernet) << shift |
                       bits::AbilitySymmetricPause << shift;
        }
        r[static_cast<std::uint16_t>(reg::PortStatusBase + k)] = status;
        r[static_cast<std::uint16_t>(reg::PortAbilityBase + k)] = ability;
        r[static_cast<std::uint16_t>(kCounterControlBase + k)] = counterKinds | counterKinds
                                                                                    << bits::CounterKindBitsPerPort;
    }
    return r;
}

} // namespace kelvsim
