#include "support/Bench.h"

#include "program/ProgramOnBench.h"

#include "core/base/ProgramState.h"
#include "core/switch/SwitchLibrary.h"

// The program's own library: the pages under test reach the switches through it.
bool openBenchAdapter() { return kelvtest::openBenchAdapter(switchLibrary()); }

bool discoverSwitches(int count) {
    const int known = kelvtest::discoverSwitches(switchLibrary(), count, LibraryDefaultAuthKey);
    if (known < count)
        return false;
    DiscoveredSwitchCount = known;
    return true;
}
