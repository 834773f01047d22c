// Register seams for the switches the pages address: the active switch, and
// the load target of a configuration file (with the active switch's key).
// Each call takes the identity once; keep the object for one operation.
#pragma once

#include "core/switch/PortMap.h"
#include "core/switch/RegisterSeam.h"

#include <memory>
#include <optional>

std::unique_ptr<SwitchRegisters> activeSwitchRegisters();
std::unique_ptr<SwitchRegisters> loadTargetRegisters();

// Register 0x0206 of a switch as its port layout.
RegisterResult<PortLayout> readPortLayout(SwitchRegisters &registers);

// Reads the active switch's port layout and sets it. Does nothing while no
// switch is discovered; a failed read keeps the previous layout. Returns
// whether the layout was read.
bool ReadPortMapVariant();
