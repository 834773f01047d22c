#include "core/status/CounterKindChange.h"

namespace {
CounterKindChange withRebuiltList(const SwitchContext &sw, RegisterStatus written, bool utilisation) {
    return {std::move(written), readCounterList(sw.registers(), sw.portCount(), sw.variant(), utilisation)};
}
} // namespace

CounterKindChange changeCounterKinds(const SwitchContext &sw, int countKind, int thirdKind, bool utilisation,
                                     Clock &clock) {
    CounterKindChange change =
        withRebuiltList(sw, writeCounterKinds(sw.registers(), sw.portCount(), countKind, thirdKind), utilisation);
    if (!utilisation)
        clock.wait(std::chrono::seconds(1), QStringLiteral("The counters restart"));
    return change;
}

CounterKindChange changeThirdCounterKind(const SwitchContext &sw, int thirdKind, bool utilisation) {
    return withRebuiltList(sw, writeThirdCounterKind(sw.registers(), sw.portCount(), thirdKind), utilisation);
}
