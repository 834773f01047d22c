// Register reads waiting for their reply. A reply completes only the reads
// that wait for the same switch and register and whose request was already
// on the wire when the reply was processed; anything else is dropped. So a
// read never takes another caller's reply, and a late reply to a read that
// timed out never passes as the answer to a later one.
#pragma once

#include "wire.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>

namespace kelv {

class PendingReads {
public:
    class Read;

    // Registers a read before its request is sent; it takes no reply yet.
    Read *enlist(const Mac &mac, int reg);
    // Marks the request of `read` as sent. Called by the sender while it
    // still holds the driver lock, so no reply can be processed in between.
    void arm(Read *read);
    // Hands a get reply to the reads waiting for it. Returns how many took it.
    int deliver(const Mac &mac, int reg, std::uint32_t value);
    // Waits for the reply of `read` and forgets the read.
    std::optional<std::uint32_t> wait(Read *read, std::chrono::milliseconds timeout);

    std::size_t size() const;

    class Read {
        friend class PendingReads;
        Mac mac{};
        int reg = 0;
        bool armed = false;
        std::optional<std::uint32_t> value;
    };

private:
    mutable std::mutex mutex_;
    std::condition_variable replied_;
    std::list<Read> reads_;
};

}  // namespace kelv
