// Save to Hardware: asks the active switch's on-board controller to store
// the running configuration (bit 2 of register 0x0006), then polls once a
// second until the controller clears the bit. The window stays painted and
// a progress dialog offers Cancel, since a controller may never answer.
#pragma once

class QWidget;

enum class SaveToHardwareResult {
    Saved,           // the controller cleared bit 2
    FirstReadFailed, // "Save to hardware error"
    NoController,    // "8051 does'nt exist!!"; nothing written
    PollReadFailed,  // a read while waiting failed; no message
    Cancelled,       // the user stopped waiting; a warning says so
};

// Runs the command with its messages; the progress dialog's object name is
// "saveToHardwareProgress".
SaveToHardwareResult runSaveToHardware(QWidget *parent);
