// The packet driver: the adapter table, the open adapter, the driver lock
// that serialises every capture call, and the receive thread that routes
// accepted replies to the databases and the pending reads.
#pragma once

#include "capture.h"
#include "databases.h"
#include "pending_reads.h"
#include "wire.h"

#include <atomic>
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

// Applies the acceptance rules to one captured frame and routes the reply.
void routeFrame(const std::uint8_t *data, std::size_t length, ReplySinks &sinks);

class Driver {
public:
    static constexpr int kMaxAdapters = 10;
    static constexpr std::size_t kNameSlot = 4096;

    explicit Driver(ReplySinks sinks) : sinks_(sinks) {}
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
    // the send, before any reply can be processed. False if nothing was sent.
    bool send(const Frame &frame, const std::function<void()> &whileLocked = {});

    // Stops the receive thread and closes the adapter.
    void stop();

private:
    void receiveLoop();

    ReplySinks sinks_;
    char names_[kMaxAdapters][kNameSlot] = {};
    int adapterCount_ = 0;

    std::mutex driverLock_;
    std::unique_ptr<CaptureChannel> channel_;
    Mac station_{};
    std::atomic<bool> open_{false};
    std::atomic<bool> receiving_{false};
    std::thread receiver_;
};

} // namespace kelv
