// The switches the pages address, each taken once per operation: the active
// switch (its identity and port layout as one unit), and the switch a
// configuration file is loaded into. These read the program-wide state, for
// the page base and the program's start; everything below them is handed
// what they took.
#pragma once

#include "core/switch/SwitchContext.h"

#include <optional>

// The program's own library, clock, rate table and switch count.
SwitchEnvironment programEnvironment();

// The active switch's registers and layout, as they are now, in the
// program's environment.
SwitchContext activeSwitchContext();
// The same for one operation of a page or a dialog: nothing while no switch
// is discovered.
std::optional<SwitchContext> activeSwitchForOperation();
// Its registers alone, for operations that need no port numbering.
std::unique_ptr<SwitchRegisters> activeSwitchRegisters();

// Who a configuration file is loaded into: the chosen switch, addressed with
// the active switch's key (the key the user works with), both taken now.
SwitchIdentity loadTargetIdentity(const MacAddress &loadTarget);

// Register 0x0206 of a switch as its port layout.
RegisterResult<PortLayout> readPortLayout(SwitchRegisters &registers);

// Reads the active switch's port layout and sets it, unless another switch
// became active meanwhile. Does nothing while no switch is discovered; a
// failed read keeps the previous layout. Returns whether the layout was read.
bool ReadPortMapVariant();
