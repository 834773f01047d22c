// Holds a worker thread at a point of its run until the test opens the
// gate, so a test can act while the worker is known to be in the middle.
#pragma once

#include <condition_variable>
#include <mutex>

namespace kelvtest {

class Gate {
public:
    explicit Gate(bool open = true) : open_(open) {}

    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // On the worker: waits while the gate is closed.
    void passThrough() {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        waiting_ = false;
    }
    bool someoneWaits() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_;
    bool waiting_ = false;
};

} // namespace kelvtest
