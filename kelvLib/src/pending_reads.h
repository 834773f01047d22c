// Register reads waiting for their reply. A reply completes only the reads
// that wait for the same switch and register and whose request was already
// on the wire when the reply was processed; anything else is dropped. So a
// read never takes another caller's reply, and a late reply to a read that
// timed out never passes as the answer to a later one.
//
// The protocol carries no request number, so a reply to an earlier get of the
// same register cannot be told from the reply to the current one. Such replies
// are kept out by time: a reply later than a read's lifetime (its time-out
// plus the late window) after its request is taken as lost.
// - After a read timed out its register stays quiet until the replies to its
//   requests can no longer come: its replies are dropped, and a read of it
//   waits until it is quiet no longer before its request goes out.
// - A read may send its request more than once (a frame was lost); a reply to
//   any of them answers it, as each went out while it waited. Those left
//   unanswered when it completes are its echoes: they may still be answered,
//   with a value from before. Until they can no longer come (or all came),
//   the next read of the register waits before it sends, as after a time-out.
//   A write of the register ends that wait: from then on the echoes are
//   fenced by their value, as copies are (below).
// - A register written while a reply may still be repeated (a copy of a reply
//   within a few milliseconds, or an echo) is fenced until then: the repeat,
//   now perhaps an old value, may follow. A reply with another value cannot
//   be that repeat and is taken at once; one with the same value is not
//   taken, and the read asks again. When more rounds of asking got that value
//   than there can be repeats, or the fence ended, the value is the switch's.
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
// How long a read waits for its reply.
constexpr std::chrono::milliseconds kGetTimeout{3000};

class PendingReads {
public:
    class Read;
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit PendingReads(std::chrono::milliseconds lateWindow = kLateReplyWindow,
                          std::chrono::milliseconds copyWindow = kReplyCopyWindow)
        : lateWindow_(lateWindow), copyWindow_(copyWindow) {}

    // Blocks while replies for the switch and register are not trusted: its
    // quiet time, or echoes of an earlier read that a write did not fence.
    void waitUntilTrusted(const Mac &mac, int reg);
    // A set of the register is being sent.
    void noteWrite(const Mac &mac, int reg);

    // Registers a read before its request is sent; it takes no reply yet.
    // `timeout` is the read's own; its replies are expected within it plus
    // the late window.
    Read *enlist(const Mac &mac, int reg, std::chrono::milliseconds timeout = kGetTimeout);
    // Marks a request of `read` as sent. Called by the sender while it
    // still holds the driver lock, so no reply can be processed in between.
    void arm(Read *read);
    // Hands a get reply to the reads waiting for it. Returns how many took it.
    int deliver(const Mac &mac, int reg, std::uint32_t value);

    enum class Wake {
        Replied,   // *value holds the answer; the read is forgotten
        TimedOut,  // the deadline passed; the read is forgotten
        SendAgain, // the read is kept: the caller sends its request again
    };
    // Waits for the reply of `read` until `deadline`. Returns SendAgain at
    // `resendAt` when nothing came by then, and when only replies that may
    // be repeats came (see above) and a new round of asking is due.
    Wake waitFor(Read *read, TimePoint deadline, TimePoint resendAt, std::uint32_t *value);

    // Waits for the reply of `read` and forgets the read, without resends.
    // With askAgain, it also returns, with *askAgain set and the read kept,
    // when only replies that may be repeats came and a new round is due: the
    // caller sends the request again and waits once more. Without it such a
    // read times out.
    std::optional<std::uint32_t> wait(Read *read, std::chrono::milliseconds timeout, bool *askAgain = nullptr);

    std::size_t size() const;

    class Read {
        friend class PendingReads;
        Mac mac{};
        int reg = 0;
        std::chrono::milliseconds lifetime{0};
        bool armed = false;
        int sends = 0;
        int answered = 0; // requests a reply came for: taken, or doubted and asked again
        TimePoint lastSent{};
        std::optional<std::uint32_t> value;
        // This round of asking got only a reply that may be a repeat: since when,
        // and until when its fence lasts.
        std::optional<TimePoint> doubtfulSince;
        TimePoint doubtfulUntil{};
        int doubtfulRounds = 0;  // rounds that got only such a reply
        int repeatsPossible = 0; // how many of them may be repeats
    };

private:
    struct Quiet {
        Mac mac{};
        int reg = 0;
        TimePoint until;
    };
    // What a completed read may still bring: a copy of the reply it took
    // until copyUntil, and the replies to its unanswered requests until
    // `until` (its echoes).
    struct Echo {
        Mac mac{};
        int reg = 0;
        std::uint32_t value = 0; // the value it took, which a repeat would carry
        TimePoint copyUntil;
        TimePoint until;
        int unanswered = 0;
        TimePoint lastCounted{};
        bool written = false; // the register was written since
    };

    // When replies for the register are trusted again; now or earlier if they are.
    TimePoint trustedFrom(const Mac &mac, int reg, TimePoint now);
    void prune(TimePoint now);
    // The fence that makes `value` doubtful, if any.
    const Echo *fenceFor(const Mac &mac, int reg, std::uint32_t value) const;
    // A reply nobody waited for: counts it as an echo when that is sure.
    void countEcho(const Mac &mac, int reg, TimePoint now);
    void take(Read &read, std::uint32_t value, TimePoint now);
    // waitFor; without newRounds a read that got only doubtful replies waits on.
    Wake waitUntil(Read *read, TimePoint deadline, TimePoint resendAt, bool newRounds, std::uint32_t *value);
    void forget(Read *read);

    const std::chrono::milliseconds lateWindow_;
    const std::chrono::milliseconds copyWindow_;
    mutable std::mutex mutex_;
    std::condition_variable replied_;
    std::list<Read> reads_;
    std::list<Quiet> quiet_;
    std::list<Echo> echoes_;
};

} // namespace kelv
