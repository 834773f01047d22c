// Register reads waiting for their reply. A reply completes only the reads
// that wait for the same switch and register and whose request was already
// on the wire when the reply was processed; anything else is dropped. So a
// read never takes another caller's reply, and a late reply to a read that
// timed out never passes as the answer to a later one.
//
// The protocol carries no request number, so a reply to an earlier get of the
// same register cannot be told from the reply to the current one. Such replies
// are kept out by time: after a read timed out its register stays quiet for
// the late window (a late reply may still come): its replies are dropped, and
// a read of it waits until it is quiet no longer before its request goes out.
// A reply later than the time-out plus the late window is taken as lost.
// A register written within a few milliseconds of a reply is fenced until
// then: a copy of that reply, now perhaps an old value, may follow. A reply
// with another value cannot be that copy and is taken at once; one with the
// same value is not taken, and the read asks again once the fence ended (a
// copy of a value the switch still holds, without a write, is harmless).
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
    // Waits for the reply of `read` and forgets the read. With askAgain, it
    // also returns, with *askAgain set and the read kept, when only replies
    // that may be copies came (see above) and their fence ended: the caller
    // sends the request again and waits once more. Without it such a read
    // times out.
    std::optional<std::uint32_t> wait(Read *read, std::chrono::milliseconds timeout, bool *askAgain = nullptr);

    std::size_t size() const;

    class Read {
        friend class PendingReads;
        Mac mac{};
        int reg = 0;
        bool armed = false;
        std::optional<std::uint32_t> value;
        // A reply came that may be a copy of the value before a write, fenced until then.
        std::optional<std::chrono::steady_clock::time_point> doubtfulUntil;
    };

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Quiet {
        Mac mac{};
        int reg = 0;
        TimePoint until;
        std::uint32_t value = 0;  // the reply a copy would repeat (copy windows and fences)
    };
    static Quiet *find(std::list<Quiet> &list, const Mac &mac, int reg, TimePoint now);
    // When replies for the register are trusted again; now or earlier if they are.
    TimePoint quietUntil(const Mac &mac, int reg, TimePoint now);
    void makeQuiet(const Mac &mac, int reg, TimePoint until);
    static void addUntil(std::list<Quiet> &list, const Mac &mac, int reg, TimePoint until,
                         std::uint32_t value = 0);

    const std::chrono::milliseconds lateWindow_;
    const std::chrono::milliseconds copyWindow_;
    mutable std::mutex mutex_;
    std::condition_variable replied_;
    std::list<Read> reads_;
    std::list<Quiet> quiet_;
    std::list<Quiet> copyMayFollow_;  // registers replied to within the copy window
    std::list<Quiet> fenced_;         // ... and written since
};

}  // namespace kelv
