#include "core/diag/PhyAccess.h"

#include "core/base/Clock.h"
#include "core/diag/DiagRegisters.h"

namespace {

constexpr int KeptOnRead = 0xBC00;  // bits 10-13 and 15; bit 14 cleared: a read
constexpr int KeptOnWrite = 0xFC00; // bits 10-15
constexpr int WriteBit = 0x4000;

bool waitForPhy(Clock &clock) {
    // Not stoppable: a PHY access once started is finished.
    return clock.wait(Clock::Duration(Phy::WaitMs), QStringLiteral("Waiting for the PHY"));
}

} // namespace

int Phy::addressWord(long phy, long reg) {
    return int(((static_cast<unsigned long>(phy) << 5) & 0x3FF) | (static_cast<unsigned long>(reg) & 0x1F));
}

RegisterValue Phy::read(SwitchRegisters &registers, Clock &clock, int word) {
    const RegisterValue control = registers.read(DiagRegister::PhyControl);
    if (!control)
        return control;
    if (const RegisterStatus started = registers.write(DiagRegister::PhyControl, (*control & KeptOnRead) | word);
        !started)
        return started.error();
    waitForPhy(clock);
    const RegisterValue data = registers.read(DiagRegister::PhyReadData);
    if (!data)
        return data;
    return *data & 0xFFFF;
}

RegisterStatus Phy::write(SwitchRegisters &registers, Clock &clock, int word, long data) {
    const RegisterValue control = registers.read(DiagRegister::PhyControl);
    if (!control)
        return control.error();
    if (const RegisterStatus stored = registers.write(DiagRegister::PhyWriteData, int(data & 0xFFFF)); !stored)
        return stored;
    waitForPhy(clock);
    return registers.write(DiagRegister::PhyControl, (*control & KeptOnWrite) | WriteBit | word);
}
