#include "core/switch/RegisterSeam.h"

#include "core/switch/SwitchLibrary.h"

RegisterStatus SwitchRegisters::modify(int reg, const std::function<int(int)> &change) {
    const RegisterValue value = read(reg);
    if (!value)
        return value.error();
    return write(reg, change(*value));
}

std::unique_ptr<SwitchRegisters> switchRegisters(const SwitchIdentity &identity) {
    return switchLibrary().registers(identity);
}
