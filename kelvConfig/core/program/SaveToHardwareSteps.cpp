#include "core/program/SaveToHardwareSteps.h"

#include "core/base/Clock.h"
#include "core/program/DiscoveryPass.h"
#include "core/switch/RegisterSeam.h"

SaveToHardwareResult requestSaveToHardware(SwitchRegisters &registers) {
    const RegisterValue value = registers.read(SystemRegister::Address);
    if (!value)
        return SaveToHardwareResult::FirstReadFailed;
    if (!(*value & SystemRegister::ControllerBit))
        return SaveToHardwareResult::NoController;
    if (!registers.write(SystemRegister::Address, *value | SystemRegister::SaveRequestBit))
        return SaveToHardwareResult::FirstReadFailed;
    return SaveToHardwareResult::Requested;
}

SaveToHardwareResult waitForControllerSave(SwitchRegisters &registers, Clock &clock, const std::atomic<bool> &stop) {
    while (
        clock.wait(Clock::Duration(1000), QStringLiteral("Waiting for the switch to store its configuration"), &stop)) {
        const RegisterValue value = registers.read(SystemRegister::Address);
        if (!value)
            return SaveToHardwareResult::PollReadFailed;
        if (!(*value & SystemRegister::SaveRequestBit))
            return SaveToHardwareResult::Saved;
    }
    return SaveToHardwareResult::Cancelled;
}
