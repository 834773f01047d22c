// The rate table: per user port, the figure that utilisation is measured
// against. Pages and workers are handed the table they use
// (SwitchEnvironment); the program's own is PortRateTable (ProgramState.h).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// Per user port: the bandwidth code (1..7) of a port with a limit in that
// direction, or 100 + the speed code of its link.
struct PortRates {
    static constexpr int Ports = 26;
    std::array<std::atomic<int>, Ports> RxRate{};
    std::array<std::atomic<int>, Ports> TxRate{};
};

// Works a rate table out apart and hands it to `shared` when it goes out of
// scope, however the work ended, so a reader of the shared table never sees
// a port whose limit was read and whose link speed not yet. Ports whose
// limit was not read keep their figures.
class PortRatesUpdate {
public:
    explicit PortRatesUpdate(PortRates &shared) : shared_(shared) {}
    ~PortRatesUpdate() {
        for (size_t u = 0; u < size_t(PortRates::Ports); ++u) {
            if (!reached_[u])
                continue;
            shared_.RxRate[u] = table_.RxRate[u].load();
            shared_.TxRate[u] = table_.TxRate[u].load();
        }
    }
    PortRatesUpdate(const PortRatesUpdate &) = delete;
    PortRatesUpdate &operator=(const PortRatesUpdate &) = delete;

    void setLimits(size_t userPort, int rx, int tx) {
        table_.RxRate[userPort] = rx;
        table_.TxRate[userPort] = tx;
        reached_[userPort] = true;
    }
    // Where a direction has no limit, the link's rate.
    void setLinkRate(size_t userPort, int linkRate) {
        for (auto *rate : {&table_.RxRate[userPort], &table_.TxRate[userPort]})
            if (*rate == 0)
                *rate = linkRate;
    }
    bool limitsBoth(size_t userPort) const { return table_.RxRate[userPort] != 0 && table_.TxRate[userPort] != 0; }

private:
    PortRates &shared_;
    PortRates table_;
    std::array<bool, PortRates::Ports> reached_{};
};
