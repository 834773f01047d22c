// One reset for every program-wide value (ProgramState.h, the active switch,
// the script console's state and the switch resets not handled yet), back to
// their state at start-up.
#pragma once

// The active switch gets the given key. Tests call it before and after each case.
void resetProgramState(int authKey);
