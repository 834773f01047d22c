// The test bench in one place: the library's bench environment (opens
// $KELV_BENCH_ADAPTER before the first test), and the program's helpers that
// open the bench adapter and wait for the simulated switches.
#pragma once

#include "../../../kelvLib/tests/wire/BenchAdapter.h"
#include "support/TestMac.h"

// Opens the bench adapter; false when it is not set or cannot be opened.
bool openBenchAdapter();
// Sends hellos until the library knows `count` switches (at most ~10 s) and
// sets DiscoveredSwitchCount; false when they did not all answer.
bool discoverSwitches(int count);
