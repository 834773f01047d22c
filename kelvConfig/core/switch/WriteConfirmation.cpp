#include "core/switch/WriteConfirmation.h"

const QList<UnconfirmedRegisters> &unconfirmedRegisters() {
    static const QList<UnconfirmedRegisters> table{
        {0x0000, 0x0000, 0, QStringLiteral("reset control: a write restarts the switch, which then does not answer")},
        {0x0006, 0x0006, ~0x0006,
         QStringLiteral("system register: bit 1 (controller fitted) cannot be written, the controller clears the "
                        "save request (bit 2) when its save is done")},
        {0x0209, 0x0209, 0,
         QStringLiteral("authentication key: the switch answers only the new key, with which the key change reads it "
                        "back itself")},
        {0x0408, 0x0408, 0, QStringLiteral("MAC mailbox: the controller clears the pending bit when it took the byte")},
        {0x0502, 0x0502, 0,
         QStringLiteral("PHY read data: the switch fills it from the PHY register that 0x0500 selects")},
        {0x070D, 0x075A, 0, QStringLiteral("counters: they count on after the write")},
    };
    return table;
}

int confirmedBits(int reg) {
    reg &= 0xFFFF;
    for (const UnconfirmedRegisters &range : unconfirmedRegisters())
        if (reg >= range.first && reg <= range.last)
            return range.heldBits;
    return ~0;
}

ConfirmedWrite writeConfirmed(SwitchRegisters &registers, int reg, int value) {
    const int bits = confirmedBits(reg);
    ConfirmedWrite outcome;
    for (int attempt = 1;; ++attempt) {
        const RegisterStatus sent = registers.send(reg, value);
        if (!sent) {
            outcome.error = sent.error();
            return outcome;
        }
        if (bits == 0)
            return outcome;
        const RegisterValue readBack = registers.read(reg);
        if (!readBack) { // no answer: nothing tells whether the switch has it
            outcome.error = RegisterError{RegisterOp::Write, reg, value, registers.mac()};
            return outcome;
        }
        outcome.readBack = *readBack;
        if (((*readBack ^ value) & bits) == 0)
            return outcome;
        if (attempt == WriteAttempts) {
            outcome.error = RegisterError{RegisterOp::Write, reg, value, registers.mac()};
            return outcome;
        }
    }
}

ConfirmingRegisters::ConfirmingRegisters(std::unique_ptr<SwitchRegisters> inner)
    : SwitchRegisters(inner->identity()), inner_(std::move(inner)) {}

RegisterValue ConfirmingRegisters::read(int reg) { return inner_->read(reg); }

RegisterStatus ConfirmingRegisters::write(int reg, int value) {
    const ConfirmedWrite written = writeConfirmed(*inner_, reg, value);
    if (written.error)
        return *written.error;
    return registerDone();
}

RegisterStatus ConfirmingRegisters::send(int reg, int value) { return inner_->send(reg, value); }
