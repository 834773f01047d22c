// What one operation of a page, a dialog or a worker works on: the
// registers of one switch identity and that switch's port layout, taken
// together once, with what the operation works within (SwitchEnvironment).
// Core functions receive what they need from it instead of reading
// program-wide state, so neither the switch nor the clock can change under them.
#pragma once

#include "core/base/Clock.h"
#include "core/base/PortRates.h"
#include "core/switch/PortMap.h"
#include "core/switch/RegisterSeam.h"
#include "core/switch/SwitchLibrary.h"

#include <atomic>
#include <memory>

// What an operation works within besides its switch: the library that
// reaches the switches, the clock of every wait, the table of port rates and
// the number of switches the last discovery pass found. The page base and
// the program's start hand in the program's own (programEnvironment() in
// SwitchAccess.h); a test or a tool hands in its own.
class SwitchEnvironment {
public:
    SwitchEnvironment(SwitchLibrary &library, Clock &clock, PortRates &rates, const std::atomic<int> &switchCount)
        : library_(&library), clock_(&clock), rates_(&rates), switchCount_(&switchCount) {}

    SwitchLibrary &library() const { return *library_; }
    Clock &clock() const { return *clock_; }
    PortRates &rates() const { return *rates_; }
    // Read when asked: a pass on the discovery worker may change it while
    // an operation (a dialog) is open.
    int discoveredSwitchCount() const { return switchCount_->load(); }
    bool switchesDiscovered() const { return discoveredSwitchCount() != 0; }

private:
    SwitchLibrary *library_;
    Clock *clock_;
    PortRates *rates_;
    const std::atomic<int> *switchCount_;
};

class SwitchContext {
public:
    SwitchContext(const SwitchEnvironment &environment, const SwitchIdentity &identity, const PortLayout &layout)
        : environment_(environment), registers_(environment.library().registers(identity)), layout_(layout) {}

    // Reads and writes change the switch, not the context, so a const
    // context still hands out its registers.
    SwitchRegisters &registers() const { return *registers_; }
    const SwitchIdentity &identity() const { return registers_->identity(); }
    const MacAddress &mac() const { return registers_->mac(); }
    const PortLayout &layout() const { return layout_; }
    int portCount() const { return layout_.portCount; }
    int variant() const { return layout_.variant; }

    const SwitchEnvironment &environment() const { return environment_; }
    Clock &clock() const { return environment_.clock(); }
    PortRates &rates() const { return environment_.rates(); }

    // A second handle on the same switch, layout and environment, with
    // registers of its own (for a dialog the operation opens).
    SwitchContext again() const { return SwitchContext(environment_, identity(), layout_); }

private:
    SwitchEnvironment environment_;
    std::unique_ptr<SwitchRegisters> registers_;
    PortLayout layout_;
};
