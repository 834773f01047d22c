// Discovery kept running on the exporter's segment: every interval the
// hellos of an Overview refresh, a wait for the replies, and the Overview's
// discovery pass (which keeps the settings file's switch list in step and
// names new switches); the switches it found go to the poller. A switch
// that was reset is only reported (kelv_switch_reset): the pass runs with
// the warning mode and writes nothing.
#pragma once

#include "SwitchPoller.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class SegmentDiscovery {
public:
    SegmentDiscovery(SwitchPoller &poller, std::chrono::milliseconds interval, std::chrono::milliseconds replyWait);
    ~SegmentDiscovery(); // stops and joins
    SegmentDiscovery(const SegmentDiscovery &) = delete;
    SegmentDiscovery &operator=(const SegmentDiscovery &) = delete;

    void start();
    void stop();
    std::uint64_t passes() const { return passes_.load(); }
    std::size_t switchesSeen() const { return seen_.load(); }

private:
    void run();

    SwitchPoller &poller_;
    const std::chrono::milliseconds interval_;
    const std::chrono::milliseconds replyWait_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> passes_{0};
    std::atomic<std::size_t> seen_{0};
    std::thread thread_;
};

// The switches of the library's database with their names and keys from the settings file.
QList<KnownSwitch> knownSwitches();
