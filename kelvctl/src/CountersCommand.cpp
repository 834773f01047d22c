// kelvctl counters: the MIB counter page's core for one switch or for every
// switch of the network (one polling run per switch, on several threads).
// One reading shows the switch's running counters; --watch reads again and
// again and shows the sums since the first reading, as the page does.
#include "Command.h"
#include "Concurrent.h"
#include "CarriedCounter.h"
#include "CounterReport.h"
#include "ExitCode.h"
#include "Result.h"
#include "Session.h"

#include "core/base/Clock.h"
#include "core/files/Settings.h"
#include "core/status/CounterKinds.h"
#include "core/status/PortCounterPolling.h"
#include "core/status/PortCounterTable.h"
#include "core/switch/PortRegisterModel.h"
#include "core/switch/SwitchAccess.h"

#include <QJsonArray>

#include <cmath>
#include <csignal>
#include <memory>
#include <vector>

namespace {

std::atomic<bool> g_interrupted{false};
void onInterrupt(int) { g_interrupted = true; }

// One switch across the passes of a run: its layout and counter kinds, read
// once, and the sums the polling runs keep.
class SwitchCounterWatch {
public:
    SwitchCounterWatch(Session &session, SwitchTarget target) : session_(session), target_(std::move(target)) {}

    // Reads one pass (the layout and the kinds first, the first time).
    SwitchCounterValues readPass() {
        SwitchCounterValues values{target_, {}, {}};
        if (!layout_ && !prepare())
            return failed(values);
        const std::optional<CounterPass> pass = readCounterPass(state_, {target_.mac, authKeyOf(target_.mac.text())},
                                                                *layout_, programClock(), session_.library());
        if (session_.library().failureOf(target_.mac) || !pass)
            return failed(values);
        const double seconds = std::chrono::duration<double>(programClock().now().time_since_epoch()).count();
        for (int u = 0; u < layout_->portCount; ++u) {
            PortCounterValues port{portLabel(u), {}};
            for (int slot = 0; slot < CounterSlotCount; ++slot) {
                CounterValue &counter = port.counters[size_t(slot)];
                counter.kind = kinds_[u].of(CounterSlot(slot));
                if (const auto &cell = pass->ports[u].cells[size_t(slot)]) {
                    counter.reading = state_.lastReading(u, CounterSlot(slot));
                    counter.sum = cell->sum;
                    const auto kind = metricKind(CounterSlot(slot), counter.kind);
                    counter.total = totals_[size_t(u)][size_t(slot)].add(*counter.reading, seconds,
                                                                         kind ? mostPerSecond(u, *kind) : HUGE_VAL);
                    counter.perSecond = cell->ratePerSecond;
                }
            }
            values.ports.append(port);
        }
        return values;
    }

private:
    bool prepare() {
        const auto registers = session_.registersOf(target_.mac);
        const RegisterResult<PortLayout> layout = readPortLayout(*registers);
        if (!layout)
            return false;
        const RegisterReading<QList<PortCounterKinds>> kinds =
            readCounterKinds(*registers, layout->portCount, layout->variant);
        if (kinds.error)
            return false;
        kinds_ = kinds.value;
        layout_ = *layout;
        return true;
    }

    SwitchCounterValues failed(SwitchCounterValues values) const {
        const auto failure = session_.library().failureOf(target_.mac);
        values.error = failure ? Session::failureText(target_, *failure)
                               : QStringLiteral("switch %1: no counters read").arg(target_.describe());
        return values;
    }

    Session &session_;
    SwitchTarget target_;
    std::optional<PortLayout> layout_;
    QList<PortCounterKinds> kinds_;
    PollingState state_;
    std::array<std::array<CarriedCounter, CounterSlotCount>, MibCounter::MaxPorts> totals_{};
};

QList<SwitchTarget> counterTargets(Session &session) {
    if (!session.invocation().all) {
        const SwitchTarget target = session.namedSwitch();
        session.openAdapter();
        return {target};
    }
    session.openAdapter();
    const QList<SwitchTarget> found = session.discoverNetwork();
    if (found.isEmpty())
        failWith(ExitSwitchFailed,
                 QStringLiteral("no switch answered a hello within %1 s").arg(session.invocation().waitSeconds));
    return found;
}

// One pass as a result: JSON one object per switch (and with --watch the
// pass, on one line), the text one table per switch, Prometheus the
// exporter's counter families.
Result passResult(const Invocation &invocation, const QList<SwitchCounterValues> &values, int pass, double seconds) {
    const bool watching = invocation.watchSeconds.has_value();
    Result result;
    QJsonArray switches;
    for (const SwitchCounterValues &sw : values)
        switches.append(countersJson(sw));
    result.field(QStringLiteral("switches"), switches);
    if (watching) {
        result.field(QStringLiteral("pass"), pass).field(QStringLiteral("seconds"), seconds).oneLine();
        result.line(QStringLiteral("pass %1, %2 s: sums since the first pass").arg(pass).arg(seconds, 0, 'f', 1));
    }
    for (const SwitchCounterValues &sw : values) {
        if (invocation.all)
            result.line(sw.target.describe());
        if (sw.error.isEmpty())
            result.table(countersTable(sw, watching));
        if (invocation.all || watching)
            result.text(QStringLiteral("\n"));
    }
    return result.metrics(counterFamilies(values));
}

class CountersCommand : public Command {
public:
    CountersCommand() {
        words = {QStringLiteral("counters")};
        summary = QStringLiteral("the port counters (the switch's running counters; with --watch the sums since the "
                                 "start)");
        arguments = {SwitchArgument};
        options = {Option::All, Option::Wait, Option::Watch, Option::Passes};
        formats = {Format::Text, Format::Json, Format::Prometheus};
    }

    int run(Session &session) const override;
};

int CountersCommand::run(Session &session) const {
    const QList<SwitchTarget> targets = counterTargets(session);
    std::vector<std::unique_ptr<SwitchCounterWatch>> watches;
    for (const SwitchTarget &target : targets)
        watches.push_back(std::make_unique<SwitchCounterWatch>(session, target));

    const Invocation &invocation = session.invocation();
    if (invocation.watchSeconds)
        std::signal(SIGINT, onInterrupt);
    const Clock::TimePoint start = programClock().now();
    QStringList errors;
    for (int pass = 1;; ++pass) {
        std::vector<SwitchCounterValues> read(targets.size());
        runConcurrently(
            int(targets.size()), ConcurrentSwitches, [&](int i) { read[size_t(i)] = watches[size_t(i)]->readPass(); },
            [&](int done) {
                session.output().progress(QStringLiteral("reading counters"), done, int(targets.size()));
            });
        const QList<SwitchCounterValues> values(read.begin(), read.end());
        session.write(
            passResult(invocation, values, pass, std::chrono::duration<double>(programClock().now() - start).count()));
        for (const SwitchCounterValues &sw : values)
            if (!sw.error.isEmpty() && !errors.contains(sw.error)) {
                errors.append(sw.error);
                session.output().error(sw.error);
            }
        if (!invocation.watchSeconds || (invocation.passes && pass >= invocation.passes))
            break;
        if (!programClock().wait(std::chrono::seconds(*invocation.watchSeconds), QStringLiteral("the next pass"),
                                 &g_interrupted))
            break;
    }
    return errors.isEmpty() ? ExitDone : ExitSwitchFailed;
}

} // namespace

const Command &countersCommand() {
    static const CountersCommand command;
    return command;
}
