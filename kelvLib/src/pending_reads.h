// Register reads waiting for their reply. A reply completes only the reads
// that wait for the same switch and register and whose request was already
// on the wire when the reply was processed; anything else is dropped. So a
// read never takes another caller's reply, and a late reply to a read that
// timed out never passes as the answer to a later one.
//
// The protocol carries no request number, so a reply to an earlier get of the
// same register cannot be told from the reply to the current one. Such replies
// are kept out by time: after a read timed out its register stays quiet for
// the late window (a late reply may still come), and a register written
// within a few milliseconds of a reply stays quiet until then (a copy of
// that reply, now an old value, may follow; a copy of an unchanged value is
// harmless). Replies for a quiet register are dropped, and a read of one
// waits until it is quiet no longer before its request goes out. A reply
// later than the time-out plus the late window is taken as lost.
#pragma once

#include "wire.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>

namespace kelv {

constexpr std::chrono::milliseconds kLateReplyWindow{3000};
constexpr std::chrono::milliseconds kReplyCopyWindow{5};

class PendingReads {
public:
    class Read;

    explicit PendingReads(std::chrono::milliseconds lateWindow = kLateReplyWindow,
                          std::chrono::milliseconds copyWindow = kReplyCopyWindow)
        : lateWindow_(lateWindow), copyWindow_(copyWindow) {}

    // Blocks while replies for the switch and register are not trusted
    // (at most the late window).
    void waitUntilTrusted(const Mac &mac, int reg);
    // A set of the register is being sent.
    void noteWrite(const Mac &mac, int reg);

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
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Quiet {
        Mac mac{};
        int reg = 0;
        TimePoint until;
    };
    // When replies for the register are trusted again; now or earlier if they are.
    TimePoint quietUntil(const Mac &mac, int reg, TimePoint now);
    void makeQuiet(const Mac &mac, int reg, TimePoint until);
    static void addUntil(std::list<Quiet> &list, const Mac &mac, int reg, TimePoint until);

    const std::chrono::milliseconds lateWindow_;
    const std::chrono::milliseconds copyWindow_;
    mutable std::mutex mutex_;
    std::condition_variable replied_;
    std::list<Read> reads_;
    std::list<Quiet> quiet_;
    std::list<Quiet> copyMayFollow_;  // registers replied to within the copy window
};

}  // namespace kelv
