// Program-wide values shared by the main window, the pages and their worker
// threads. Each is written on one thread and read on others, so each is
// atomic on its own; the MAC and key of the active switch live together in
// ActiveSwitch.
#pragma once

#include "core/base/MacAddress.h"
#include "core/base/PortRates.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

// Number of switch records at the start of the last discovery pass; pages
// and configuration-file loads do nothing while it is 0.
inline std::atomic<int> DiscoveredSwitchCount{0};

// Set by the first pass that finds a switch; never cleared while the program runs.
inline std::atomic<bool> FirstDiscoveryPassDone{false};

// MIB counter polling interval in seconds ([INTERVAL] counter).
inline std::atomic<int> CounterPollingInterval{20};

// What a discovery pass does with a switch that was reset:
// 0 prompt, 1 ignore, 2 load its configuration file ([SYSTEM] ResetEvent).
inline std::atomic<int> ResetEventMode{0};

// The rate table of the program (PortRates.h).
inline PortRates PortRateTable;

// Values kept per switch, read and written on several threads.
template <typename T>
class PerSwitch {
public:
    std::optional<T> find(const MacAddress &mac) const {
        std::lock_guard lock(mutex_);
        auto it = values_.find(mac.bytes);
        return it == values_.end() ? std::nullopt : std::optional<T>(it->second);
    }
    // Changes the switch's value (a new T when it has none) and returns it.
    template <typename Change>
    T update(const MacAddress &mac, Change change) {
        std::lock_guard lock(mutex_);
        T &value = values_[mac.bytes];
        change(value);
        return value;
    }
    void erase(const MacAddress &mac) {
        std::lock_guard lock(mutex_);
        values_.erase(mac.bytes);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        values_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::map<std::array<unsigned char, 6>, T> values_;
};

// Port-map variant of every switch whose register 0x0206 a discovery pass
// read, so that each switch's ports are numbered by its own port map.
class SwitchPortMaps {
public:
    void store(const MacAddress &mac, int variant) {
        variants_.update(mac, [variant](int &stored) { stored = variant; });
    }
    std::optional<int> variantOf(const MacAddress &mac) const { return variants_.find(mac); }
    void clear() { variants_.clear(); }

private:
    PerSwitch<int> variants_;
};
inline SwitchPortMaps DiscoveredPortMaps;
