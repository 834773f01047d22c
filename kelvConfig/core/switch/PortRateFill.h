// The rate table (PortRates) from the registers that hold its figures: a
// port's bandwidth codes where it has a limit, the speed of its link where
// it has none. The Port Configuration refresh and the MIB counter page both
// fill the table; each reads the registers in its own order and hands every
// value to the one fill.
#pragma once

#include "core/base/ProgramState.h"
#include "core/switch/RegisterSeam.h"

// Works on a copy of the table that goes to the shared one when the fill
// ends, however it ended (see PortRatesUpdate): the counter polling reads
// the shared table meanwhile.
class PortRateFill {
public:
    explicit PortRateFill(PortRates &shared) : update_(shared) {}

    // The bandwidth codes of `chipPort` from its bandwidth control pair register.
    void takeBandwidth(int userPort, int chipPort, int bandwidthPair);
    // The link's rate for the directions of `userPort` without a limit, from
    // the port status pair register of `chipPort`.
    void takeLinkSpeed(int userPort, int chipPort, int statusPair);
    // Both directions limited: the port's link speed adds nothing.
    bool limitsBoth(int userPort) const { return update_.limitsBoth(size_t(userPort)); }

private:
    PortRatesUpdate update_;
};

// Fills RxRate and TxRate of ports 0..portCount-1 from the bandwidth control
// registers, and the directions without a limit from the link speed: one
// bandwidth read per port, then one status read per port not limited both
// ways. A failed read ends the filling (returned for tests; the page stays
// silent).
RegisterStatus fillPortRateTable(SwitchRegisters &registers, int portCount, int variant, PortRates &rates);
