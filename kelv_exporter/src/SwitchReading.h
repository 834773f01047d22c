// Reads one switch for the exporter, as the program's pages read it: the
// port layout once, then on every poll the counter kinds, one pass of the
// MIB counter polling (whose readings CarriedCounter carries to 64 bits),
// the port status registers and the system register. Reads only; the
// readings come out typed, for the metric families.
#pragma once

#include "CarriedCounter.h"
#include "SwitchMetrics.h"

#include "core/base/Clock.h"
#include "core/base/MacAddress.h"
#include "core/status/PortCounterPolling.h"
#include "core/switch/PortMap.h"
#include "core/switch/PortRegisterModel.h"
#include "core/switch/RegisterSeam.h"

#include <array>
#include <optional>

// The kinds of a port's receive, transmit and third counter.
using CounterKinds = std::array<int, CounterSlotCount>;
// Register 0x0700 + k of chip ports 2k, 2k+1: the kinds of chip port `chipPort`.
CounterKinds decodeCounterKinds(int controlValue, int chipPort);
// Port status bits as a port's state; no speed for the code the chip leaves unnamed.
kelvmetrics::PortState portState(int userPort, const PortStatus &status);

struct PollOutcome {
    kelvmetrics::SwitchReadings readings; // counters, ports, system register
    bool complete = false;                // every read of the poll answered
    std::optional<RegisterError> error;   // the read that ended the poll, if one did
};

class SwitchReading {
public:
    explicit SwitchReading(SwitchIdentity identity) : identity_(identity) {}

    // One poll. Counters keep their totals across polls; a failed read
    // leaves the counters read before it in the outcome.
    PollOutcome poll(Clock &clock);

private:
    std::optional<RegisterError> readKinds(SwitchRegisters &registers);

    SwitchIdentity identity_;
    std::optional<PortLayout> layout_;
    std::array<CounterKinds, MibCounter::MaxPorts> kinds_{};
    PollingState polling_;
    std::array<std::array<CarriedCounter, CounterSlotCount>, MibCounter::MaxPorts> totals_{};
    bool kindsRead_ = false;
};
