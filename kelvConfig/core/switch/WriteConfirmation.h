// Confirmed writes. A switch does not answer a set, and a set frame can be
// lost on the wire, so a write of a register that holds what was written is
// read back and sent again while the switch shows another value; when it
// still differs (or the read-back gets no answer) the write failed.
//
// Some registers act on a write instead of holding it (restart, save,
// mailbox, PHY read data, counters, the key): their writes are sent alone and
// the pages that use them check the effect in their own way. They are the
// table in WriteConfirmation.cpp, each with the reason.
#pragma once

#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QString>

#include <optional>

// A register range whose writes are not (or only in part) read back.
struct UnconfirmedRegisters {
    int first = 0;
    int last = 0;
    int heldBits = 0; // the bits that read back as written; 0: none
    QString why;
};
const QList<UnconfirmedRegisters> &unconfirmedRegisters();

// The bits of `reg` that a read-back must show as written: every bit for a
// register that holds what was written, 0 for one whose writes are not read back.
int confirmedBits(int reg);

// How often a write is sent in all while its read-back differs.
constexpr int WriteAttempts = 3;

struct ConfirmedWrite {
    std::optional<RegisterError> error; // the write failed (sent, but the switch does not show it)
    std::optional<int> readBack;        // the value read back last, if any
    bool ok() const { return !error; }
};
// Sends `value` to `reg` through `registers` and, where the register holds
// it, reads it back, sending it again while it differs.
ConfirmedWrite writeConfirmed(SwitchRegisters &registers, int reg, int value);

// The registers of `inner` with every write confirmed; send() stays unconfirmed.
class ConfirmingRegisters : public SwitchRegisters {
public:
    explicit ConfirmingRegisters(std::unique_ptr<SwitchRegisters> inner);
    RegisterValue read(int reg) override;
    RegisterStatus write(int reg, int value) override;
    RegisterStatus send(int reg, int value) override;

private:
    std::unique_ptr<SwitchRegisters> inner_;
};
