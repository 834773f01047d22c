// The packet driver: the adapter table, the open adapter, the driver lock
// that serialises every capture call, and the receive thread that routes
// accepted replies to the databases and the pending reads.
#pragma once

#include "capture.h"
#include "databases.h"
#include "pending_reads.h"
#include "wire.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelv {

// Where accepted replies go.
struct ReplySinks {
    SwitchDatabase &switches;
    LinkDatabase &links;
    PendingReads &pendingReads;
};

// Applies the acceptance rules to one captured frame, which arrived at
// `arrival`, and routes the reply.
void routeFrame(const std::uint8_t *data, std::size_t length, ReplySinks &sinks,
                CaptureChannel::Arrival arrival = std::chrono::steady_clock::now());

class Driver {
public:
    static constexpr int kMaxAdapters = 10;
    static constexpr std::size_t kNameSlot = 4096;

    // How long after the last read waited the receive thread takes over
    // receiving; until then the reads receive for themselves.
    static constexpr std::chrono::milliseconds kBackgroundIdle{20};

    explicit Driver(ReplySinks sinks);
    ~Driver() { stop(); }

    // Fills the adapter table: the first 10 names that fit a slot.
    void setAdapterNames(const std::vector<std::string> &names);
    int adapterCount() const { return adapterCount_; }
    const char *adapterName(int index) const;

    // Opens adapter `index` and starts the receive thread. Prints the
    // diagnostics of a failed open; false when nothing was started.
    bool open(int index);
    bool isOpen() const { return open_; }
    const Mac &station() const { return station_; }

    // Sends one frame under the driver lock; `whileLocked` runs right after
    // the send, before any reply can be processed, and is given a time taken
    // just before the frame went out. False if nothing was sent.
    using SentAt = std::chrono::steady_clock::time_point;
    bool send(const Frame &frame, const std::function<void(SentAt)> &whileLocked = {});

    // Waits for frames until `until` (at most the read timeout) and routes
    // those that came. False when the adapter failed or is closed. Any thread
    // may receive; the pending reads decide which one does (see there).
    bool receiveUntil(std::chrono::steady_clock::time_point until);

    // Stops the receive thread and closes the adapter.
    void stop();

private:
    void receiveLoop();
    // Routes the frames waiting now; -1 when the read failed or the adapter is closed.
    int readWaiting();

    // A wait for frames shorter than this found them there already.
    static constexpr std::chrono::microseconds kNoWait{2};

    ReplySinks sinks_;
    const CaptureChannel::FrameHandler onFrame_;
    char names_[kMaxAdapters][kNameSlot] = {};
    int adapterCount_ = 0;

    std::mutex driverLock_;
    std::unique_ptr<CaptureChannel> channel_;
    // The channel's descriptor to wait on, -1 without a channel: read without
    // the lock on every receive.
    std::atomic<int> waitFd_{-1};
    // The last receive found frames waiting: the next one reads before it waits.
    std::atomic<bool> framesWereWaiting_{false};
    Mac station_{};
    std::atomic<bool> open_{false};
    std::atomic<bool> receiving_{false};
    std::thread receiver_;
};

} // namespace kelv
