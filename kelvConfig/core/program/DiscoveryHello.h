// The hellos an Overview refresh sends before its discovery pass: the
// library's unicast list rebuilt from the settings file's switch list (so
// switches the broadcast does not reach are asked by name), then one hello
// with the active switch's key.
#pragma once

#include "core/switch/SwitchLibrary.h"

void sendDiscoveryHellos(SwitchLibrary &library = switchLibrary());
