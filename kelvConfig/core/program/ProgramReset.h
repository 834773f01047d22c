// One reset for every program-wide value (ProgramState.h, the active switch
// and the script console's state), back to their state at start-up.
#pragma once

// The active switch gets the given key. Tests call it before and after each case.
void resetProgramState(int authKey);
