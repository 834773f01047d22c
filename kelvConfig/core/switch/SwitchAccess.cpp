#include "core/switch/SwitchAccess.h"

#include "core/base/Clock.h"
#include "core/base/ProgramState.h"
#include "core/switch/ActiveSwitch.h"

SwitchEnvironment programEnvironment() {
    return SwitchEnvironment(switchLibrary(), programClock(), PortRateTable, DiscoveredSwitchCount);
}

SwitchContext activeSwitchContext(const SwitchEnvironment &environment) {
    const ActiveSwitchState state = activeSwitch().state();
    return SwitchContext(environment, state.identity, state.layout);
}

std::optional<SwitchContext> activeSwitchForOperation(const SwitchEnvironment &environment) {
    if (!environment.switchesDiscovered())
        return std::nullopt;
    return activeSwitchContext(environment);
}

std::unique_ptr<SwitchRegisters> activeSwitchRegisters(SwitchLibrary &library) {
    return library.registers(activeSwitch().identity());
}

SwitchIdentity loadTargetIdentity(const MacAddress &loadTarget) { return {loadTarget, activeSwitch().authKey()}; }

RegisterResult<PortLayout> readPortLayout(SwitchRegisters &registers) {
    const RegisterValue value = registers.read(PortLayout::Register);
    if (!value)
        return value.error();
    return PortLayout::fromRegister(*value);
}

bool ReadPortMapVariant(const SwitchEnvironment &environment) {
    if (!environment.switchesDiscovered())
        return false;
    const auto registers = activeSwitchRegisters(environment.library());
    const RegisterResult<PortLayout> layout = readPortLayout(*registers);
    if (!layout)
        return false;
    // A selection made while the read ran wins over this answer.
    activeSwitch().setPortLayoutOf(registers->mac(), *layout);
    return true;
}
