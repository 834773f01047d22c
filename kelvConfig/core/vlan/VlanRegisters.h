// Where the switch chip keeps its VLANs.
//
// The VLAN table has 32 entries of three registers each: the member set as a
// register pair of chip ports (PortSet.h) and the VLAN ID (0: a port-based
// VLAN). Entry 0 is the default entry for ports in no VLAN; entries 1 up to
// the overlap boundary are the user's VLANs; the entries above the boundary
// hold the unions that Save Vlan makes for ports in several port-based VLANs.
// Each chip port has a PVID index (the entry its received frames belong to)
// and a two-bit tag mode.
#pragma once

namespace VlanRegister {

constexpr int Entries = 32;
constexpr int FirstUserEntry = 1;
constexpr int LastEntry = Entries - 1;
constexpr int ChipPorts = 26;

constexpr int TableBase = 0x031D;
constexpr int RegistersPerEntry = 3;
constexpr int memberLow(int entry) { return TableBase + RegistersPerEntry * entry; }
constexpr int memberHigh(int entry) { return memberLow(entry) + 1; }
constexpr int vlanId(int entry) { return memberLow(entry) + 2; }
constexpr int VlanIdMask = 0x0FFF;
constexpr int MaxVlanId = 4095;

// PVID indices, two chip ports a register: the even one in bits 0-4, the odd
// one in bits 8-12.
constexpr int PvidBase = 0x030C;
constexpr int PvidRegisters = 13;
constexpr int PvidMask = 0x1F;
constexpr int pvidRegister(int chipPort) { return PvidBase + chipPort / 2; }
constexpr int pvidShift(int chipPort) { return chipPort % 2 ? 8 : 0; }
constexpr int pvidOf(int value, int chipPort) { return (value >> pvidShift(chipPort)) & PvidMask; }
constexpr int pvidPair(int evenPvid, int oddPvid) { return (evenPvid & PvidMask) | ((oddPvid & PvidMask) << 8); }

// Tag modes, eight chip ports a register, two bits each.
constexpr int TagModeBase = 0x0319;
constexpr int TagModeRegisters = 4;
constexpr int TagModeMask = 0x3;
constexpr int tagModeRegister(int chipPort) { return TagModeBase + chipPort / 8; }
constexpr int tagModeShift(int chipPort) { return 2 * (chipPort % 8); }
constexpr int tagModeOf(int value, int chipPort) { return (value >> tagModeShift(chipPort)) & TagModeMask; }

// The switch-wide VLAN options.
constexpr int Control = 0x030B;

// The system register, shared with other owners: only the bits below are
// this table's, and every write of it is a read-modify-write.
constexpr int System = 0x0006;
constexpr int ControllerBit = 0x0002;       // the switch has its own controller
constexpr int TableInitialisedBit = 0x0040; // this program set the table up
constexpr int BoundaryShift = 8;
constexpr int BoundaryMask = 0x1F00; // overlap boundary, 0: no overlap entries
constexpr int boundaryOf(int system) { return (system & BoundaryMask) >> BoundaryShift; }
constexpr int withBoundary(int system, int boundary) {
    return (system & ~BoundaryMask) | ((boundary << BoundaryShift) & BoundaryMask);
}
// The last user entry under a boundary.
constexpr int lastUserEntry(int boundary) { return boundary > 0 ? boundary : LastEntry; }

} // namespace VlanRegister
