#include "core/switch/SwitchAccess.h"

#include "core/switch/ActiveSwitch.h"
#include "core/base/ProgramState.h"

std::unique_ptr<SwitchRegisters> activeSwitchRegisters() { return switchRegisters(activeSwitch().identity()); }

std::unique_ptr<SwitchRegisters> loadTargetRegisters() {
    return switchRegisters({LoadTarget.load(), activeSwitch().authKey()});
}

RegisterResult<PortLayout> readPortLayout(SwitchRegisters &registers) {
    const RegisterValue value = registers.read(PortLayout::Register);
    if (!value)
        return value.error();
    return PortLayout::fromRegister(*value);
}

bool ReadPortMapVariant() {
    if (DiscoveredSwitchCount.load() == 0)
        return false;
    const auto registers = activeSwitchRegisters();
    const RegisterResult<PortLayout> layout = readPortLayout(*registers);
    if (!layout)
        return false;
    // A selection made while the read ran wins over this answer.
    if (activeSwitch().mac() == registers->mac())
        activeSwitch().setPortLayout(layout->variant, layout->portCount);
    return true;
}
