// What each counter of a port counts, read from the counter control
// registers 0x0700 + k (chip ports 2k and 2k+1, six bits each): the kinds as
// values, apart from the unit texts the MIB counter list makes of them.
#pragma once

#include "core/status/PortCounterTable.h"

#include <QList>

#include <array>

struct PortCounterKinds {
    // The two-bit kind of each counter, by slot: receive and transmit count
    // MibCounter::CountKind, the third counter MibCounter::ThirdKind (as
    // the register holds them, other codes too).
    std::array<int, CounterSlotCount> kinds{};

    int of(CounterSlot slot) const { return kinds[size_t(slot)]; }
    friend bool operator==(const PortCounterKinds &, const PortCounterKinds &) = default;
};

// The kinds of user ports 0..portCount-1 under the port map `variant`. A
// failed read ends the reading; the ports read before it stay.
RegisterReading<QList<PortCounterKinds>> readCounterKinds(SwitchRegisters &registers, int portCount, int variant);
