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

// The active switch's registers and layout, as they are now, in
// `environment` (the page base and the program's start hand in the
// program's; a tool or a test its own).
SwitchContext activeSwitchContext(const SwitchEnvironment &environment = programEnvironment());
// The same for one operation of a page or a dialog: nothing while no switch
// is discovered.
std::optional<SwitchContext> activeSwitchForOperation(const SwitchEnvironment &environment = programEnvironment());
// Its registers alone, for operations that need no port numbering.
std::unique_ptr<SwitchRegisters> activeSwitchRegisters(SwitchLibrary &library = switchLibrary());

// Who a configuration file is loaded into: the chosen switch, addressed with
// the active switch's key (the key the user works with), both taken now.
SwitchIdentity loadTargetIdentity(const MacAddress &loadTarget);

// Register 0x0206 of a switch as its port layout.
RegisterResult<PortLayout> readPortLayout(SwitchRegisters &registers);

// Reads the active switch's port layout through the environment's library
// and sets it, unless another switch became active meanwhile. Does nothing
// while no switch is discovered; a failed read keeps the previous layout.
// Returns whether the layout was read.
bool ReadPortMapVariant(const SwitchEnvironment &environment = programEnvironment());
