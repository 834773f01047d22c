#include "SwitchReading.h"

#include "core/base/ProgramState.h"
#include "core/program/SwitchResets.h"
#include "core/switch/SwitchAccess.h"

#include <algorithm>

CounterKinds decodeCounterKinds(int controlValue, int chipPort) {
    const int kinds = controlValue >> (6 * (chipPort % 2));
    return {kinds & 3, (kinds >> 2) & 3, (kinds >> 4) & 3};
}

kelvmetrics::PortState portState(int userPort, const PortStatus &status) {
    static constexpr std::array<std::uint64_t, 3> Speeds{10'000'000, 100'000'000, 1'000'000'000};
    kelvmetrics::PortState state;
    state.port = portLabel(userPort).toStdString();
    state.linkUp = status.linkUp;
    if (status.speedCode >= 0 && status.speedCode < int(Speeds.size()))
        state.speedBitsPerSecond = Speeds[size_t(status.speedCode)];
    state.fullDuplex = status.fullDuplex;
    state.flowControl = status.flowControl;
    return state;
}

std::optional<RegisterError> SwitchReading::readKinds(SwitchRegisters &registers) {
    std::array<CounterKinds, MibCounter::MaxPorts> kinds{};
    for (int k = 0; k < layout_->portCount / 2; ++k) {
        const RegisterValue control = registers.read(MibCounter::ControlBase + k);
        if (!control)
            return control.error();
        kinds[size_t(2 * k)] = decodeCounterKinds(*control, 2 * k);
        kinds[size_t(2 * k + 1)] = decodeCounterKinds(*control, 2 * k + 1);
    }
    // A kind change restarts the switch's counters: the totals start anew.
    if (kindsRead_ && kinds != kinds_) {
        polling_.clearSums(layout_->portCount);
        for (auto &port : totals_)
            for (CarriedCounter &counter : port)
                counter.clear();
    }
    kinds_ = kinds;
    kindsRead_ = true;
    return std::nullopt;
}

PollOutcome SwitchReading::poll(Clock &clock) {
    PollOutcome outcome;
    outcome.readings.mac = identity_.mac.text().toStdString();
    const auto registers = switchRegisters(identity_);
    if (!layout_) {
        const RegisterResult<PortLayout> layout = readPortLayout(*registers);
        if (!layout) {
            outcome.error = layout.error();
            return outcome;
        }
        layout_ = *layout;
    }
    if (const auto error = readKinds(*registers)) {
        outcome.error = error;
        return outcome;
    }

    const std::optional<CounterPass> pass = readCounterPass(polling_, identity_, *layout_, clock);

    const double seconds = std::chrono::duration<double>(clock.now().time_since_epoch()).count();
    bool allCells = pass && pass->ports.size() == layout_->portCount;
    for (int u = 0; u < layout_->portCount; ++u) {
        const int c = PortMap::userToChip(layout_->variant, u);
        for (int slot = 0; slot < CounterSlotCount; ++slot) {
            const CounterSlot counter = CounterSlot(slot);
            const bool read = pass && u < pass->ports.size() && pass->ports[u].cells[size_t(slot)];
            allCells = allCells && read;
            const auto kind = metricKind(counter, kinds_[size_t(c)][size_t(slot)]);
            CarriedCounter &total = totals_[size_t(u)][size_t(slot)];
            if (kind && read)
                total.add(polling_.lastReading(u, counter), seconds, mostPerSecond(u, *kind));
            // A counter that was never read has no total yet.
            if (kind && total.total())
                outcome.readings.counters.push_back({portLabel(u).toStdString(), *kind, *total.total()});
        }
    }

    std::array<PortStatus, MibCounter::MaxPorts> status{};
    for (int k = 0; k < layout_->portCount / 2; ++k) {
        const RegisterValue value = registers->read(PortRegister::PortStatusBase + k);
        if (!value) {
            outcome.error = value.error();
            return outcome;
        }
        status[size_t(2 * k)] = decodePortStatus(*value, 0);
        status[size_t(2 * k + 1)] = decodePortStatus(*value, 8);
    }
    for (int u = 0; u < layout_->portCount; ++u)
        outcome.readings.ports.push_back(portState(u, status[size_t(PortMap::userToChip(layout_->variant, u))]));

    const RegisterValue system = registers->read(SystemRegister::Address);
    if (!system) {
        outcome.error = system.error();
        return outcome;
    }
    kelvmetrics::SwitchInfo info;
    info.systemRegister = *system;
    info.reset = resetActionFor(*system, 0) != ResetAction::None;
    info.portCount = layout_->portCount;
    outcome.readings.info = info;
    outcome.complete = allCells;
    return outcome;
}
