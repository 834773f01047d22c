// The MIB counter page's changes of what the counters count: the counter
// control written, then the list rebuilt from what the switch now holds.
#pragma once

#include "core/base/Clock.h"
#include "core/status/PortCounterTable.h"
#include "core/switch/SwitchContext.h"

// What a change did: the status of the counter-control writes, and the list
// rebuild that follows them, also after a failed write (the list then shows
// the kinds the switch has).
struct CounterKindChange {
    RegisterStatus written;
    RegisterReading<CounterList> list;
};

// Byte Count, Packet Count and Bandwidth Utilization: receive and transmit
// count `countKind` and the third counter `thirdKind` on every port pair,
// then the list rebuild. Counts (not utilisation) then wait one second for
// the counters to restart.
CounterKindChange changeCounterKinds(const SwitchContext &sw, int countKind, int thirdKind, bool utilisation,
                                     Clock &clock);

// The third-counter menu: the third kind of every port pair changed in place,
// then the list rebuild. No wait: polling, if it runs, goes on.
CounterKindChange changeThirdCounterKind(const SwitchContext &sw, int thirdKind, bool utilisation);
