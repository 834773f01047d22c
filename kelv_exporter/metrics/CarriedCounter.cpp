#include "CarriedCounter.h"

using kelvmetrics::CounterKind;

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
