// The chip registers the simulator gives a meaning to, and their bit fields.
// Pair registers hold chip port 2k in bits 0-7 and 2k+1 in bits 8-15.
#pragma once

#include <cstdint>

namespace kelvsim {

namespace reg {
inline constexpr std::uint16_t ResetControl = 0x0000;
inline constexpr std::uint16_t SystemInfo = 0x0006;
inline constexpr std::uint16_t GigabitMedia = 0x0100;
inline constexpr std::uint16_t LoopPorts = 0x0101; // chip port bit set
inline constexpr std::uint16_t Faults = 0x0102;
inline constexpr std::uint16_t PortLayout = 0x0206;
inline constexpr std::uint16_t AuthKey = 0x0209;
inline constexpr std::uint16_t RouterPorts = 0x0309; // chip port bit set
inline constexpr std::uint16_t MacMailbox = 0x0408;
inline constexpr std::uint16_t PhyControl = 0x0500;
inline constexpr std::uint16_t PhyWriteData = 0x0501;
inline constexpr std::uint16_t PhyReadData = 0x0502;
inline constexpr std::uint16_t PortAbilityBase = 0x060A; // + pair k
inline constexpr std::uint16_t PortStatusBase = 0x0619;  // + pair k
inline constexpr int PortPairs = 13;
} // namespace reg

namespace bits {
inline constexpr std::uint32_t ResetAck = 1u << 0;    // 0x0006
inline constexpr std::uint32_t Controller = 1u << 1;  // 0x0006
inline constexpr std::uint32_t SaveRequest = 1u << 2; // 0x0006
inline constexpr std::uint32_t Restart = 1u << 1;     // 0x0000

inline constexpr std::uint32_t G1Fibre = 1u << 2; // 0x0100
inline constexpr std::uint32_t G2Fibre = 1u << 3; // 0x0100

inline constexpr std::uint32_t TrunkFault = 1u << 1;     // 0x0102
inline constexpr std::uint32_t LoopFault = 1u << 2;      // 0x0102
inline constexpr std::uint32_t GigaPhy1Absent = 1u << 3; // 0x0102
inline constexpr std::uint32_t GigaPhy2Absent = 1u << 4; // 0x0102
inline constexpr std::uint32_t FaultKinds = 0x1F;        // 0x0102 bits 0-4
inline constexpr int TrunkWarningShift = 5;              // 0x0102 bits 5-12: trunk groups 1-8

inline constexpr int PortMapShift = 2;                    // 0x0206 bits 2-4: port-map variant
inline constexpr std::uint32_t TwentyFourPorts = 1u << 5; // 0x0206

inline constexpr std::uint32_t MailboxPending = 1u << 3; // 0x0408
inline constexpr std::uint32_t PhyWrite = 1u << 14;      // 0x0500

// One port's half of a port status pair register (0x0619 + k).
inline constexpr std::uint32_t StatusSpeed = 0x3; // 0 10M, 1 100M, 2 1000M
inline constexpr std::uint32_t StatusFullDuplex = 1u << 2;
inline constexpr std::uint32_t StatusLinkUp = 1u << 4;
inline constexpr std::uint32_t StatusFlowControl = 1u << 5;

// One port's half of a port ability pair register (0x060A + k).
inline constexpr std::uint32_t AbilityFastEthernet = 0x0F; // 10M and 100M, half and full duplex
inline constexpr std::uint32_t AbilityGigabit = 0x1F;      // and 1000M
inline constexpr std::uint32_t AbilitySymmetricPause = 0x40;

// Counter control pair register (0x0700 + k), 6 bits a port: receive kind
// in bits 0-1, transmit kind in bits 2-3, third counter kind in bits 4-5.
inline constexpr int CounterKindBitsPerPort = 6;
inline constexpr int ThirdCounterShift = 4;
inline constexpr std::uint32_t ThirdCountsDrops = 1;
} // namespace bits

} // namespace kelvsim
