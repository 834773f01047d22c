// The switch every page reads and writes. Its MAC and key are read and
// written as one unit, so no register operation goes out with the MAC of one
// switch and the key of another: take identity() once per operation (the
// register seam's activeSwitchRegisters() does).
#pragma once

#include "core/switch/SwitchIdentity.h"

#include <atomic>
#include <mutex>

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

    // All-zero MAC, the given key, variant 0, no ports: the state before any
    // switch is discovered.
    void reset(int authKey);

private:
    mutable std::mutex mutex_;
    SwitchIdentity identity_{};
    std::atomic<int> variant_{0};
    std::atomic<int> portCount_{0};
};

ActiveSwitch &activeSwitch();

// The port map conversions under the active switch's variant.
int userToChipPort(int u);
int chipToUserPort(int c);
