// Restarting a switch in two steps, with the user's answer between them:
// planRestart() reads the system register (does the switch have its own
// controller, so that it can keep its configuration?), restartSwitch()
// writes the reset control register and waits for the switch to come back.
#pragma once

#include "core/switch/RegisterMessages.h"
#include "core/switch/RegisterSeam.h"

class Clock;

struct RestartPlan {
    int systemValue = 0; // register 0x0006 as read
    bool hasController = false;
    // Written to the reset control register: the whole value read, with the
    // restart bit (bit 1) added.
    int resetValue = 0;
    friend bool operator==(const RestartPlan &, const RestartPlan &) = default;
};

// How long the program waits after the restart before it says "Restart OK!!".
inline constexpr int RestartWaitMs = 5000;

RegisterResult<RestartPlan> planRestart(SwitchRegisters &registers);
// Writes the plan's reset value; after a sent write waits RestartWaitMs on the clock.
RegisterStatus restartSwitch(SwitchRegisters &registers, const RestartPlan &plan, Clock &clock);

// "get register error" for the read, "Restart error" for the write, both
// with an empty caption.
const RegisterMessageTable &restartMessages();
