#include "core/switch/RegisterSeam.h"

RegisterStatus SwitchRegisters::modify(int reg, const std::function<int(int)> &change) {
    const RegisterValue value = read(reg);
    if (!value)
        return value.error();
    return write(reg, change(*value));
}
