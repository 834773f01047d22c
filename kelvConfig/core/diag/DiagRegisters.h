// Registers of the diagnostics pages.
#pragma once

namespace DiagRegister {
// Reset control: a write with bit 1 set restarts the switch.
constexpr int ResetControl = 0x0000;
// System register; bit 1 tells that the switch has its on-board controller.
constexpr int System = 0x0006;
constexpr int ControllerBit = 0x0002;
// The chip's own fault detection.
constexpr int LoopPorts = 0x0101;
constexpr int FaultStatus = 0x0102;
// The controller's mailbox for the station address, one byte at a time.
constexpr int MacMailbox = 0x0408;
// Access to the registers of the PHYs behind the chip.
constexpr int PhyControl = 0x0500;
constexpr int PhyWriteData = 0x0501;
constexpr int PhyReadData = 0x0502;
} // namespace DiagRegister
