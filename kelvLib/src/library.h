// The library's state for the life of the process, and the adapter start-up
// that ties the driver and the hello generator together.
#pragma once

#include "databases.h"
#include "driver.h"
#include "hello_generator.h"
#include "pending_reads.h"

#include <atomic>
#include <mutex>

namespace kelv {

class Library {
public:
    static Library &instance();

    Library();
    ~Library(); // stops the threads at unload

    // Opens the adapter, starts both threads, settles for a second.
    // 0, or -1 when it cannot be opened or was opened before.
    int setAdapter(int index);
    bool initialised() const { return initialised_; }
    void sendHelloCycle(int broadcastKey);

    SwitchDatabase switches;
    LinkDatabase links;
    PendingReads pendingReads;
    Driver driver;
    HelloGenerator hello;

private:
    std::mutex setAdapterMutex_;
    std::atomic<bool> initialised_{false};
};

} // namespace kelv
