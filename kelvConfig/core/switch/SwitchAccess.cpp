#include "core/switch/SwitchAccess.h"

#include "core/base/Clock.h"
#include "core/base/ProgramState.h"
#include "core/switch/ActiveSwitch.h"

SwitchEnvironment programEnvironment() {
    return SwitchEnvironment(switchLibrary(), programClock(), PortRateTable, DiscoveredSwitchCount);
}

SwitchContext activeSwitchContext() {
    const ActiveSwitchState state = activeSwitch().state();
    return SwitchContext(programEnvironment(), state.identity, state.layout);
}

std::optional<SwitchContext> activeSwitchForOperation() {
    if (DiscoveredSwitchCount.load() == 0)
        return std::nullopt;
    return activeSwitchContext();
}

std::unique_ptr<SwitchRegisters> activeSwitchRegisters() { return switchRegisters(activeSwitch().identity()); }

SwitchIdentity loadTargetIdentity(const MacAddress &loadTarget) { return {loadTarget, activeSwitch().authKey()}; }

RegisterResult<PortLayout> readPortLayout(SwitchRegisters &registers) {
    const RegisterValue value = registers.read(PortLayout::Register);
    if (!value)
        return value.error();
    return PortLayout::fromRegister(*value);
}

bool ReadPortMapVariant() {
    if (DiscoveredSwitchCount.load() == 0)
        return false;
    const auto registers = switchRegisters(activeSwitch().identity());
    const RegisterResult<PortLayout> layout = readPortLayout(*registers);
    if (!layout)
        return false;
    // A selection made while the read ran wins over this answer.
    activeSwitch().setPortLayoutOf(registers->mac(), *layout);
    return true;
}
