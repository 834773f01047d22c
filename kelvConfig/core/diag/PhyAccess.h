// Registers of a PHY behind the switch chip, reached through the chip's PHY
// access registers: 0x0500 names the PHY and its register (bits 5-9 and
// 0-4) and starts the access (bit 14 set: write, clear: read), 0x0501 holds
// the data to write, 0x0502 the data read. The PHY needs its time, so each
// access waits a second on the clock before its last step.
#pragma once

#include "core/switch/RegisterSeam.h"

class Clock;

namespace Phy {
constexpr int WaitMs = 1000;

// The address word of 0x0500: ((phy << 5) & 0x3FF) | (reg & 0x1F), so a PHY
// above 31 loses its high bits and a register above 31 is cut to 5 bits.
int addressWord(long phy, long reg);

// Reads 0x0500 (R), writes (R & 0xBC00) | word, waits, reads 0x0502; the
// value is its bits 0-15. The first failed access ends the read.
RegisterValue read(SwitchRegisters &registers, Clock &clock, int word);
// Reads 0x0500 (R), writes data & 0xFFFF to 0x0501, waits, writes
// (R & 0xFC00) | 0x4000 | word to 0x0500. The first failed access ends it.
RegisterStatus write(SwitchRegisters &registers, Clock &clock, int word, long data);
} // namespace Phy
