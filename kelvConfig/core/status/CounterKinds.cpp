#include "core/status/CounterKinds.h"

#include "core/switch/PortMap.h"

#include <algorithm>

RegisterReading<QList<PortCounterKinds>> readCounterKinds(SwitchRegisters &registers, int portCount, int variant) {
    RegisterReading<QList<PortCounterKinds>> result;
    for (int u = 0; u < std::clamp(portCount, 0, MibCounter::MaxPorts); ++u) {
        const int c = PortMap::userToChip(variant, u);
        const RegisterValue control = registers.read(MibCounter::ControlBase + c / 2);
        if (!control) {
            result.error = control.error();
            return result;
        }
        const int bits = *control >> (6 * (c % 2));
        result.value.append(PortCounterKinds{{bits & 3, (bits >> 2) & 3, (bits >> 4) & 3}});
    }
    return result;
}
