// The program's core on the test bench: the bench adapter opened and the
// simulated switches discovered through a library seam, and the start of a
// benchmark that drives the core.
#pragma once

#include "BenchStart.h"

#include "core/switch/SwitchLibrary.h"

namespace kelvtest {

// Opens the bench adapter through `library` unless an adapter is open
// already; false off a bench or when it cannot be opened.
bool openBenchAdapter(SwitchLibrary &library);

// Sends hellos with `key` through `library` until it knows `count` switches
// (within about 10 s), handling events meanwhile; the number it knows.
int discoverSwitches(SwitchLibrary &library, int count, int key);

// The identity of a simulated switch, in the program's terms.
SwitchIdentity identityOf(const kelvsim::SimSwitchInfo &info);

// A benchmark's start on the core: opens the bench adapter through `library`
// (hello interval 100 s), discovers the simulated switches, makes
// `bench.target` the active switch with its port layout read through
// `library` and sets DiscoveredSwitchCount. False after a note on stderr
// naming `program`.
bool startProgram(const char *program, SwitchLibrary &library, const BenchStart &bench);

} // namespace kelvtest
