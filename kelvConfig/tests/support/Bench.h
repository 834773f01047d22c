// The test bench for the program's tests: the library's bench environment
// (BenchEnvironment.h: off a bench every test is skipped and no adapter is
// opened), the demo network, and the helpers that open the bench adapter and
// wait for the simulated switches through the program's library.
#pragma once

#include "BenchEnvironment.h"
#include "DemoNetwork.h"
#include "support/TestMac.h"

// The demo network's switches (DemoNetwork.h) by the texts the program
// shows; testMac() and simMac() take them.
inline const QString kCore = QLatin1String(kelvtest::demo::CoreText);     // 26 ports, identity port map, controller
inline const QString kAccess = QLatin1String(kelvtest::demo::AccessText); // 24 ports, neighbours swapped, no controller
inline const QString kEdge = QLatin1String(kelvtest::demo::EdgeText);     // 26 ports, even chip ports first, controller

// Opens the bench adapter; false when it is not set or cannot be opened.
bool openBenchAdapter();
// Sends hellos until the library knows `count` switches (at most ~10 s) and
// sets DiscoveredSwitchCount; false when they did not all answer.
bool discoverSwitches(int count);
