#include "CarriedCounter.h"

#include "core/base/ProgramState.h"

using kelvmetrics::CounterKind;

std::optional<CounterPass> readCounterPass(PollingState &state, const SwitchIdentity &identity,
                                           const PortLayout &layout, Clock &clock, SwitchLibrary &library) {
    CounterPollingSetup setup{state.advanceToken(), identity, layout.portCount, layout.variant, false};
    setup.onePass = true;
    setup.fixedSwitch = true;
    setup.library = &library;
    std::optional<CounterPass> pass;
    CounterPollingHooks hooks;
    hooks.showPass = [&](const CounterPass &shown) { pass = shown; };
    const std::atomic<bool> stop{false};
    runCounterPolling(state, setup, PortRateTable, clock, stop, hooks);
    return pass;
}

std::optional<CounterKind> metricKind(CounterSlot slot, int kind) {
    switch (slot) {
    case CounterSlot::Rx:
        if (kind == MibCounter::Bytes)
            return CounterKind::ReceivedBytes;
        if (kind == MibCounter::Packets)
            return CounterKind::ReceivedPackets;
        return std::nullopt;
    case CounterSlot::Tx:
        if (kind == MibCounter::Bytes)
            return CounterKind::TransmittedBytes;
        if (kind == MibCounter::Packets)
            return CounterKind::TransmittedPackets;
        return std::nullopt;
    case CounterSlot::Third:
        switch (kind) {
        case MibCounter::Drops: return CounterKind::DroppedPackets;
        case MibCounter::CrcErrors: return CounterKind::CrcErrorPackets;
        case MibCounter::Collisions: return CounterKind::CollisionPackets;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

double mostPerSecond(int userPort, CounterKind kind) {
    constexpr double Margin = 1.25;
    constexpr double SmallestFrameBits = (64 + 20) * 8; // frame, preamble and gap
    const double bits = userPort < 24 ? 100e6 : 1e9;
    const bool bytes = kind == CounterKind::ReceivedBytes || kind == CounterKind::TransmittedBytes;
    return Margin * (bytes ? bits / 8 : bits / SmallestFrameBits);
}
