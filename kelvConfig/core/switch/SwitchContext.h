// What one operation of a page, a dialog or a worker works on: the
// registers of one switch identity and that switch's port layout, taken
// together once. Core functions receive what they need from it instead of
// reading program-wide state, so the switch cannot change under them.
#pragma once

#include "core/switch/PortMap.h"
#include "core/switch/RegisterSeam.h"

#include <memory>

class SwitchContext {
public:
    SwitchContext(std::unique_ptr<SwitchRegisters> registers, const PortLayout &layout)
        : registers_(std::move(registers)), layout_(layout) {}

    // Reads and writes change the switch, not the context, so a const
    // context still hands out its registers.
    SwitchRegisters &registers() const { return *registers_; }
    const SwitchIdentity &identity() const { return registers_->identity(); }
    const MacAddress &mac() const { return registers_->mac(); }
    const PortLayout &layout() const { return layout_; }
    int portCount() const { return layout_.portCount; }
    int variant() const { return layout_.variant; }

private:
    std::unique_ptr<SwitchRegisters> registers_;
    PortLayout layout_;
};
