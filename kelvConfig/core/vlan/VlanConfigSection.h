// The "Vlan Config" section of a configuration file: the 32 entries of the
// VLAN table ("PostList1_%d", "PostList2_%d", "VlanId%d", numbered from 1
// for entry 0), the tag modes ("PortTag%d", from 0) and the PVID indices
// ("PortVID%d", from 0), each register whole as "0x%X". The overlap
// boundary is not part of it.
#pragma once

#include "core/files/ConfigFileSection.h"
#include "core/switch/RegisterSeam.h"

class Clock;

// Reads every register of the section in that order and writes its key; the
// first failed read ends the save (keys written before it stay). The window
// is painted after each entry and each PVID register.
RegisterStatus saveVlanConfig(SwitchRegisters &from, const IniFile &file, Clock &clock);
// Writes each present key to its register (an entry's member registers, then
// its VLAN ID; then the tag modes; then the PVIDs); the first failed write
// ends the load. A load that wrote some key then marks the table as set up
// by this program in the system register (read-modify-write, only that bit,
// and not on a switch with its own controller), so the next list refresh
// keeps what was loaded. The overlap boundary is not written.
RegisterStatus loadVlanConfig(SwitchRegisters &to, const IniFile &file, Clock &clock);
const ConfigFileSection &vlanConfigSection();
