// Save to Hardware without widgets: asks the switch's on-board controller to
// store the running configuration (bit 2 of register 0x0006), then polls once
// a second until the controller clears the bit.
#pragma once

#include <atomic>

class Clock;
class SwitchRegisters;

enum class SaveToHardwareResult {
    Requested,       // bit 2 set; the controller has yet to clear it
    Saved,           // the controller cleared bit 2
    FirstReadFailed, // "Save to hardware error"
    NoController,    // "8051 does'nt exist!!"; nothing written
    PollReadFailed,  // a read while waiting failed; no message
    Cancelled,       // the user stopped waiting; a warning says so
};

// Reads 0x0006; with a controller present sets bit 2 (read-modify-write).
SaveToHardwareResult requestSaveToHardware(SwitchRegisters &registers);
// Polls 0x0006 once a second until bit 2 is clear, a read fails or stop is set.
SaveToHardwareResult waitForControllerSave(SwitchRegisters &registers, Clock &clock, const std::atomic<bool> &stop);
