#include "core/switch/LibraryRegisters.h"

#include <kelvLib.h>

RegisterValue LibraryRegisters::read(int reg) {
    int value = 0;
    if (opGetSwitchRegister(identity().mac.data(), identity().authKey, reg, &value) != 0)
        return readError(reg);
    return value;
}

RegisterStatus LibraryRegisters::write(int reg, int value) {
    if (opSetSwitchRegister(identity().mac.data(), identity().authKey, reg, value) != 0)
        return writeError(reg, value);
    return registerDone();
}
