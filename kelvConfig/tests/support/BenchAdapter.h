// The test bench's adapter ($KELV_BENCH_ADAPTER): open it in the library and
// wait for the simulated switches to be discovered.
#pragma once

#include "core/MacAddress.h"

// Opens the bench adapter; false when it is not set or cannot be opened.
bool openBenchAdapter();
// Sends hellos until the library knows `count` switches (at most ~10 s) and
// sets DiscoveredSwitchCount; false when they did not all answer.
bool discoverSwitches(int count);
