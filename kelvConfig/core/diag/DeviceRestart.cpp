#include "core/diag/DeviceRestart.h"

#include "core/base/Clock.h"
#include "core/diag/DiagRegisters.h"

namespace {
constexpr int RestartBit = 0x0002;
}

RegisterResult<RestartPlan> planRestart(SwitchRegisters &registers) {
    const RegisterValue system = registers.read(DiagRegister::System);
    if (!system)
        return system.error();
    return RestartPlan{*system, (*system & DiagRegister::ControllerBit) != 0, *system | RestartBit};
}

RegisterStatus restartSwitch(SwitchRegisters &registers, const RestartPlan &plan, Clock &clock) {
    const RegisterStatus written = registers.write(DiagRegister::ResetControl, plan.resetValue);
    if (!written)
        return written;
    // The switch is silent while it restarts; nothing is asked of it meanwhile.
    clock.wait(Clock::Duration(RestartWaitMs), QStringLiteral("Waiting for the switch to restart"));
    return registerDone();
}

const RegisterMessageTable &restartMessages() {
    static const RegisterMessageTable table{
        fixedMessage(RegisterOp::Read, DiagRegister::System, QStringLiteral("get register error"), QString()),
        fixedMessage(RegisterOp::Write, DiagRegister::ResetControl, QStringLiteral("Restart error"), QString()),
    };
    return table;
}
