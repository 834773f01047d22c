// The switch every page reads and writes. Its MAC and key are read and
// written as one unit, so no register operation goes out with the MAC of one
// switch and the key of another; use identity() once per operation (or the
// register helpers below) rather than mac() and authKey() one after the other.
#pragma once

#include "core/MacAddress.h"

#include <kelvLib.h>

#include <atomic>
#include <mutex>

struct SwitchIdentity {
    MacAddress mac;
    int authKey = 0;
};

class ActiveSwitch {
public:
    SwitchIdentity identity() const;
    MacAddress mac() const { return identity().mac; }
    int authKey() const { return identity().authKey; }
    void setIdentity(const MacAddress &mac, int authKey);
    void setAuthKey(int authKey);

    // Row of the port map and number of user ports (0 until the first
    // successful read of register 0x0206, then 24 or 26).
    int portMapVariant() const { return variant_.load(); }
    int portCount() const { return portCount_.load(); }
    void setPortLayout(int variant, int portCount);

    // Register access with one consistent identity; results as kelvLib's.
    int getRegister(int reg, int *value) const;
    int setRegister(int reg, int value) const;

    // All-zero MAC, the given key, variant 0, no ports: the state before any
    // switch is discovered.
    void reset(int authKey);

private:
    mutable std::mutex mutex_;
    SwitchIdentity identity_{{}, KELV_DEFAULT_AUTH_KEY};
    std::atomic<int> variant_{0};
    std::atomic<int> portCount_{0};
};

ActiveSwitch &activeSwitch();

// Reads register 0x0206 of the active switch and sets its port layout. Does
// nothing while no switch is discovered; a failed read keeps the previous
// layout. Returns whether the layout was read.
bool ReadPortMapVariant();
