#include "core/switch/RegisterSeam.h"

#include "core/switch/LibraryRegisters.h"

#include <utility>

RegisterStatus SwitchRegisters::modify(int reg, const std::function<int(int)> &change) {
    const RegisterValue value = read(reg);
    if (!value)
        return value.error();
    return write(reg, change(*value));
}

namespace {
SwitchRegistersFactory &factory() {
    static SwitchRegistersFactory current;
    return current;
}
} // namespace

std::unique_ptr<SwitchRegisters> switchRegisters(const SwitchIdentity &identity) {
    if (const SwitchRegistersFactory &replaced = factory())
        return replaced(identity);
    return std::make_unique<LibraryRegisters>(identity);
}

SwitchRegistersFactory setSwitchRegistersFactory(SwitchRegistersFactory replacement) {
    return std::exchange(factory(), std::move(replacement));
}
