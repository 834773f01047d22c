// The switch every page reads and writes. Its MAC, key and port layout are
// read and written as one unit, so no register operation goes out with the
// MAC of one switch and the key of another, and no page pairs one switch's
// port count with another's port map: take state() once per operation (the
// page base and activeSwitchContext() do).
#pragma once

#include "core/switch/PortMap.h"
#include "core/switch/SwitchIdentity.h"

#include <mutex>

struct ActiveSwitchState {
    SwitchIdentity identity;
    // Port map row and number of user ports (0 until the first successful
    // read of register 0x0206, then 24 or 26).
    PortLayout layout;
};

class ActiveSwitch {
public:
    ActiveSwitchState state() const;
    SwitchIdentity identity() const { return state().identity; }
    MacAddress mac() const { return identity().mac; }
    int authKey() const { return identity().authKey; }
    PortLayout layout() const { return state().layout; }

    // Another switch becomes active; its layout stays the previous one's
    // until a read of its own replaces it.
    void setIdentity(const MacAddress &mac, int authKey);
    void setAuthKey(int authKey);
    // The layout read from switch `of`; dropped (false) when another switch
    // became active while it was read.
    bool setPortLayoutOf(const MacAddress &of, const PortLayout &layout);
    // The active switch's layout, whoever it is (start-up and tests).
    void setPortLayout(const PortLayout &layout);

    // All-zero MAC, the given key, variant 0, no ports: the state before any
    // switch is discovered.
    void reset(int authKey);

private:
    mutable std::mutex mutex_;
    ActiveSwitchState state_{};
};

ActiveSwitch &activeSwitch();

// The port map conversions under the active switch's variant.
int userToChipPort(int u);
int chipToUserPort(int c);
