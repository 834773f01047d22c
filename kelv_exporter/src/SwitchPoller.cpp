#include "SwitchPoller.h"

#include "Inputs.h"

#include "core/base/Clock.h"

#include <algorithm>
#include <cstdio>

namespace {

QString errorText(const PollOutcome &outcome) {
    if (outcome.error)
        return QStringLiteral("reading register %1 got no answer").arg(registerText(outcome.error->reg));
    return outcome.complete ? QString() : QStringLiteral("some counter reads got no answer");
}

} // namespace

SwitchPoller::SwitchPoller(std::chrono::milliseconds interval, int workers)
    : interval_(std::max(interval, std::chrono::milliseconds(1000))), workerCount_(std::max(workers, 1)) {}

SwitchPoller::~SwitchPoller() { stop(); }

void SwitchPoller::start() {
    for (int i = 0; i < workerCount_; ++i)
        workers_.emplace_back([this] { work(); });
}

void SwitchPoller::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
    workers_.clear();
}

void SwitchPoller::updateSwitches(const QList<KnownSwitch> &switches) {
    {
        std::lock_guard lock(mutex_);
        const TimePoint now = std::chrono::steady_clock::now();
        for (const KnownSwitch &known : switches) {
            auto [it, added] = entries_.try_emplace(known.mac.bytes);
            Entry &entry = it->second;
            if (added) {
                entry.reading = std::make_unique<SwitchReading>(SwitchIdentity{known.mac, known.authKey});
                entry.due = now;
                auto snapshot = std::make_shared<SwitchSnapshot>();
                snapshot->known = known;
                snapshot->lastError = QStringLiteral("not read yet");
                entry.snapshot = snapshot;
            } else if (entry.snapshot->known != known) {
                auto snapshot = std::make_shared<SwitchSnapshot>(*entry.snapshot);
                snapshot->known = known;
                entry.snapshot = snapshot;
            }
        }
    }
    changed_.notify_all();
}

std::shared_ptr<const SwitchSnapshot> SwitchPoller::snapshot(const MacAddress &mac) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(mac.bytes);
    return it == entries_.end() ? nullptr : it->second.snapshot;
}

std::vector<std::shared_ptr<const SwitchSnapshot>> SwitchPoller::snapshots() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<const SwitchSnapshot>> all;
    for (const auto &[mac, entry] : entries_)
        all.push_back(entry.snapshot);
    return all;
}

std::uint64_t SwitchPoller::polls() const {
    std::lock_guard lock(mutex_);
    return polls_;
}

std::uint64_t SwitchPoller::incompletePolls() const {
    std::lock_guard lock(mutex_);
    return incompletePolls_;
}

SwitchPoller::Entry *SwitchPoller::nextDue(TimePoint now) {
    Entry *next = nullptr;
    for (auto &[mac, entry] : entries_)
        if (!entry.busy && (!next || entry.due < next->due))
            next = &entry;
    return next && next->due <= now ? next : nullptr;
}

void SwitchPoller::work() {
    // Every switch is polled again a fifth of the interval before its
    // readings reach the interval's age, and the polls of all switches start
    // one after the other at an even pace over that time, so they never
    // queue up for the workers and none is polled late.
    const auto cadence = interval_ * 4 / 5;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const TimePoint now = std::chrono::steady_clock::now();
        Entry *entry = nextDue(now);
        if (!entry || now < nextStart_) {
            // Sleep until the earliest switch is due and the pace allows, or something changes.
            TimePoint wake = now + interval_;
            for (const auto &[mac, other] : entries_)
                if (!other.busy)
                    wake = std::min(wake, other.due);
            changed_.wait_until(lock, std::max(wake, nextStart_));
            continue;
        }
        nextStart_ = now + cadence / std::max<std::size_t>(entries_.size(), 1);
        entry->busy = true;
        SwitchReading &reading = *entry->reading;
        lock.unlock();
        const PollOutcome outcome = reading.poll(programClock());
        const TimePoint end = std::chrono::steady_clock::now();
        lock.lock();

        // The readings count from the poll's start (its first counter).
        entry->due = std::max(now + cadence, end);
        auto snapshot = std::make_shared<SwitchSnapshot>(*entry->snapshot);
        if (!outcome.readings.counters.empty()) {
            snapshot->readings = outcome.readings;
            snapshot->readAt = now;
        }
        snapshot->lastPollComplete = outcome.complete && !outcome.error;
        snapshot->lastError = errorText(outcome);
        // The journal hears when a switch stops answering and when it answers again, once each.
        const bool wasComplete = entry->polled ? entry->snapshot->lastPollComplete : true;
        entry->polled = true;
        if (snapshot->lastPollComplete != wasComplete) {
            const QString who = snapshot->known.name.isEmpty()
                                    ? snapshot->known.mac.text()
                                    : QStringLiteral("%1 (%2)").arg(snapshot->known.mac.text(), snapshot->known.name);
            std::fprintf(stderr, "kelv_exporter: switch %s: %s\n", qPrintable(who),
                         snapshot->lastPollComplete ? "answers again" : qPrintable(snapshot->lastError));
        }
        entry->snapshot = snapshot;
        entry->busy = false;
        ++polls_;
        if (!snapshot->lastPollComplete)
            ++incompletePolls_;
        changed_.notify_all();
    }
}
