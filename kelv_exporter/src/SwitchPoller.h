// The exporter's background work on the switches of its segment: a few
// worker threads share the switches the discovery found and poll each of
// them, the most overdue first and at an even pace, so that its counter
// readings are never older than the polling interval (each poll starts a
// little before the interval is up). The newest
// readings of every switch are kept as an immutable snapshot, so a probe
// answers from them at once and never waits for a switch.
#pragma once

#include "SwitchReading.h"

#include "core/base/MacAddress.h"

#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A switch of the segment as the discovery knows it.
struct KnownSwitch {
    MacAddress mac;
    QString name;
    int chipId = 0;
    int vendorId = 0;
    int authKey = 0;
    friend bool operator==(const KnownSwitch &, const KnownSwitch &) = default;
};

// What the exporter knows of one switch now.
struct SwitchSnapshot {
    KnownSwitch known;
    std::optional<kelvmetrics::SwitchReadings> readings;         // none before the first poll that read counters
    std::optional<std::chrono::steady_clock::time_point> readAt; // when the poll that took them started
    bool lastPollComplete = false;
    QString lastError; // why the last poll was not complete; empty when it was
};

class SwitchPoller {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    SwitchPoller(std::chrono::milliseconds interval, int workers);
    ~SwitchPoller(); // stops and joins the workers
    SwitchPoller(const SwitchPoller &) = delete;
    SwitchPoller &operator=(const SwitchPoller &) = delete;

    void start();
    void stop();

    // The switches to poll: new ones are polled at once, gone ones are kept
    // (a switch that stopped answering hellos is still probed, and fails).
    void updateSwitches(const QList<KnownSwitch> &switches);

    std::shared_ptr<const SwitchSnapshot> snapshot(const MacAddress &mac) const;
    std::vector<std::shared_ptr<const SwitchSnapshot>> snapshots() const;

    std::chrono::milliseconds interval() const { return interval_; }
    std::uint64_t polls() const;
    std::uint64_t incompletePolls() const;

private:
    struct Entry {
        std::unique_ptr<SwitchReading> reading;
        std::shared_ptr<const SwitchSnapshot> snapshot;
        TimePoint due;
        bool busy = false;
        bool polled = false;
    };

    void work();
    Entry *nextDue(TimePoint now);

    const std::chrono::milliseconds interval_;
    const int workerCount_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::array<unsigned char, 6>, Entry> entries_;
    std::vector<std::thread> workers_;
    TimePoint nextStart_{}; // the earliest start of the next poll of any switch
    std::uint64_t polls_ = 0;
    std::uint64_t incompletePolls_ = 0;
};
