#include "core/status/PortCounterPolling.h"

#include "core/switch/PortMap.h"
#include "core/base/UiThread.h"

#include <algorithm>
#include <memory>

void PollingState::clearSums(int portCount) {
    std::lock_guard lock(mutex_);
    sums_.clear(portCount);
    ++clears_;
}

std::uint64_t PollingState::sum(int port, CounterSlot slot) const {
    std::lock_guard lock(mutex_);
    return sums_.sum(port, slot);
}

std::uint32_t PollingState::lastReading(int port, CounterSlot slot) const {
    std::lock_guard lock(mutex_);
    return sums_.lastReading(port, slot);
}

// One run: the checks and the bookkeeping between its reads.
class CounterPollingRun {
public:
    CounterPollingRun(PollingState &state, const CounterPollingSetup &setup, const PortRates &rates, Clock &clock,
                      const std::atomic<bool> &stop)
        : state_(state), setup_(setup), rates_(rates), clock_(clock), stop_(stop), started_(clock.now()) {}

    std::optional<PollingEnd> pass(const CounterPollingHooks &hooks) {
        const int clearsAtStart = state_.clears_.load();
        onlyBaselines_ = true;
        CounterPass table;
        table.token = setup_.token;
        table.utilisation = setup_.utilisation;
        const int ports = std::clamp(setup_.portCount, 0, MibCounter::MaxPorts);
        for (int u = 0; u < ports; ++u) {
            const int c = PortMap::userToChip(setup_.portMapVariant, u);
            CounterPassPort &port = table.ports.emplace_back();
            for (int slot = 0; slot < CounterSlotCount; ++slot) {
                if (const auto end = interrupted())
                    return end;
                SwitchRegisters *registers = registersForNextRead();
                if (!registers)
                    return PollingEnd::SwitchChanged;
                const RegisterValue reading = registers->read(counterRegister(CounterSlot(slot), c));
                if (const auto end = interrupted())
                    return end;
                port.cells[size_t(slot)] = account(u, CounterSlot(slot), reading);
                if (!holdsToken()) // a Clear Counter between the check and the accounting
                    return PollingEnd::TokenChanged;
            }
        }
        table.seconds = std::chrono::duration<double>(clock_.now() - started_).count();
        runOnUiThread([&] {
            if (holdsToken() && state_.clears_.load() == clearsAtStart && hooks.showPass)
                hooks.showPass(table);
        });
        return std::nullopt;
    }

    // Sleeps one interval, or FirstReadingDelay when `soon`; the end of the
    // run when it was interrupted.
    std::optional<PollingEnd> sleep(bool soon) {
        // Read anew each time, so the interval dialog acts at the next pause. A
        // value below one second (possible from the settings file) would poll
        // the switch without any pause.
        std::chrono::seconds pause{std::max(CounterPollingInterval.load(), 1)};
        if (soon)
            pause = std::min(pause, FirstReadingDelay);
        clock_.wait(pause, QStringLiteral("MIB counter polling"), &stop_);
        return interrupted();
    }

    // The last pass read no counter that had a reading before it.
    bool passTookOnlyBaselines() const { return onlyBaselines_; }

private:
    bool holdsToken() const { return state_.token() == setup_.token; }

    std::optional<PollingEnd> interrupted() const {
        if (!holdsToken() || stop_.load())
            return PollingEnd::TokenChanged;
        return std::nullopt;
    }

    // The seam of the run's switch with the key the active switch has now;
    // null when the active switch is another one.
    SwitchRegisters *registersForNextRead() {
        if (setup_.fixedSwitch) {
            if (!registers_)
                registers_ = setup_.library->registers(setup_.identity);
            return registers_.get();
        }
        const SwitchIdentity now = setup_.active->identity();
        if (now.mac != setup_.identity.mac)
            return nullptr;
        if (!registers_ || registers_->identity() != now)
            registers_ = setup_.library->registers(now);
        return registers_.get();
    }

    std::optional<CounterCell> account(int port, CounterSlot slot, const RegisterValue &reading) {
        std::lock_guard lock(state_.mutex_);
        if (!holdsToken())
            return std::nullopt;
        if (!reading) {
            state_.sums_.readFailed(port, slot);
            return std::nullopt;
        }
        const auto sample = state_.sums_.add(port, slot, std::uint32_t(*reading), clock_.now(), setup_.utilisation);
        if (!sample.baseline)
            onlyBaselines_ = false;
        CounterCell cell;
        cell.sum = sample.sum;
        if (sample.secondsSinceReading && *sample.secondsSinceReading > 0)
            cell.ratePerSecond = double(sample.difference) / *sample.secondsSinceReading;
        if (setup_.utilisation) {
            // The third counter is measured against the receive rate.
            const auto &codes = slot == CounterSlot::Tx ? rates_.TxRate : rates_.RxRate;
            cell.utilisation = utilisationPercent(sample.difference, sample.secondsSinceSample.value_or(0),
                                                  rateKbps(codes[size_t(port)].load()));
            cell.text = utilisationText(cell.utilisation);
        } else {
            cell.text = sumText(sample.sum);
        }
        return cell;
    }

    PollingState &state_;
    const CounterPollingSetup &setup_;
    const PortRates &rates_;
    Clock &clock_;
    const std::atomic<bool> &stop_;
    Clock::TimePoint started_;
    std::unique_ptr<SwitchRegisters> registers_;
    bool onlyBaselines_ = true;
};

PollingEnd runCounterPolling(PollingState &state, const CounterPollingSetup &setup, const PortRates &rates,
                             Clock &clock, const std::atomic<bool> &stop, const CounterPollingHooks &hooks) {
    CounterPollingRun run(state, setup, rates, clock, stop);
    for (bool first = true;; first = false) {
        if (const auto end = run.pass(hooks))
            return *end;
        if (setup.onePass)
            return PollingEnd::OnePassDone;
        if (const auto end = run.sleep(first && setup.firstReadingSoon && run.passTookOnlyBaselines()))
            return *end;
    }
}
