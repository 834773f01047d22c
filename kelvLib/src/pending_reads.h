// Register reads waiting for their reply. A reply completes only the reads
// that wait for the same switch and register and whose request went out
// before the reply arrived (the capture's own time of arrival, not when the
// receive path got to it); anything else is dropped. So a read never takes
// another caller's reply, and a reply that was already on its way, or
// waiting to be read, when a request went out never passes as its answer.
//
// The protocol carries no request number, so a reply to an earlier get of the
// same register cannot be told from the reply to the current one. Such replies
// are kept out by time: a reply later than a read's lifetime (its time-out
// plus the late window) after its request is taken as lost.
// - After a read timed out its register is quiet while replies to its
//   requests may still come: each unanswered request is kept until it can no
//   longer be answered. A read of a quiet register asks at once, and its
//   requests are kept the same way; every reply that is no copy (from a
//   switch whose replies came twice lately: no second reply with one value
//   within the copy window) answers one of them: one of the waiting read's
//   own, as a reply that came at once does, else the oldest is let go. So
//   reads answered at once leave the quiet time to end with the requests of
//   the read that timed out, not carry it on with their own.
//   Such a reply may be a late one from before the read asked, with any
//   value: the read takes a value only when more replies since it asked
//   carried it than there were requests left unanswered when it asked, and
//   asks again until then, a copy window apart. So a read
//   after a time-out costs one time-out at most and never takes a late
//   reply, and the quiet time ends once every request had its reply.
// - A read may send its request more than once (a frame was lost); a reply to
//   any of them answers it, as each went out while it waited. Those left
//   unanswered when it completes are its echoes: they may still be answered,
//   with a value from before. Until they can no longer come (or all came),
//   the next read of the register waits before it sends. A write of the
//   register ends that wait: from then on the echoes are fenced by their
//   value, as copies are (below).
// - A reply may come twice: its copy follows within the copy window. A reply
//   that carries the value of an older reply of the register may be that
//   older reply's copy, whatever changed on the switch meanwhile: it is taken
//   only when more replies since the read asked carried it than there were
//   such replies before (than one, from a switch whose replies did not come
//   twice lately: its first copy would show), and the read asks again at
//   once until then. One with the value of the register's last reply before
//   the read asked is in doubt only while that reply's copy may still come
//   from a switch whose replies came twice lately (more replies than
//   requests); else it is what the switch held. A value no earlier reply had
//   is the answer.
// - After a write the echoes of earlier reads are fenced by their value:
//   one with another value cannot be the repeat and is taken at once; one
//   with the same value is not taken, and the read asks again: at once from
//   a switch whose replies did not come twice lately, as each repeat comes
//   once at most, else once a copy of a repeat can no longer be on its way.
//   When more rounds of asking got that value than there can be repeats, or
//   the fence ended, the value is the switch's.
#pragma once

#include "wire.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelv {

constexpr std::chrono::milliseconds kLateReplyWindow{3000};
constexpr std::chrono::milliseconds kReplyCopyWindow{20};
// How long past its end a quiet time or an echo is kept for frames handed
// over late.
constexpr std::chrono::milliseconds kPruneSlack{200};
// How long a switch that sent a reply twice is taken to do so again.
constexpr std::chrono::seconds kCopiesRemembered{60};
// How long a read waits for its reply.
constexpr std::chrono::milliseconds kGetTimeout{3000};
// The most requests a read sends at once while its register is quiet.
constexpr int kMostRequestsAtOnce = 8;

class PendingReads {
public:
    class Read;
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit PendingReads(std::chrono::milliseconds lateWindow = kLateReplyWindow,
                          std::chrono::milliseconds copyWindow = kReplyCopyWindow)
        : lateWindow_(lateWindow), copyWindow_(copyWindow) {}

    // Blocks while echoes of an earlier read of the switch and register
    // (below) that a write did not fence may still come. The quiet time
    // after a time-out does not hold a read back.
    void waitUntilTrusted(const Mac &mac, int reg);
    // A set of the register is being sent.
    void noteWrite(const Mac &mac, int reg);

    // Registers a read before its request is sent; it takes no reply yet.
    // `timeout` is the read's own; its replies are expected within it plus
    // the late window.
    Read *enlist(const Mac &mac, int reg, std::chrono::milliseconds timeout = kGetTimeout);
    // Marks a request of `read` as sent at `sentAt`, a time taken before it
    // went out.
    void arm(Read *read, TimePoint sentAt = std::chrono::steady_clock::now());
    // Hands a get reply that arrived at `arrival` to the reads waiting for
    // it. Returns how many took it.
    int deliver(const Mac &mac, int reg, std::uint32_t value, TimePoint arrival = std::chrono::steady_clock::now());

    // How many requests `read` sends at once now: one; while the register
    // is quiet, as many as it still needs replies (a few at most) when it
    // first asks and at its resend times, so that a lost frame costs a
    // resend once, not once per reply needed, and one when a reply it
    // counted made it ask again (`afterReply`) or the switch's replies come
    // twice.
    int requestsDue(Read *read, bool afterReply);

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

    // Who takes frames off the wire. A read that waits receives them itself
    // when no other thread does, so its reply wakes it once, with no hand-over
    // between threads; the others wait to be handed theirs, and one of them
    // receives next when it ends. `receive` waits for frames until the time
    // given, at most a short while, and routes them to deliver(); it returns
    // false when the wire failed.
    using Receiver = std::function<bool(TimePoint until)>;
    void setReceiver(Receiver receive);
    // For the receive thread: receives once, as a read does, when no read has
    // waited for `idle`, so that a read that comes meanwhile is seldom kept
    // from receiving itself. Busy: returns at once, with the time to come back.
    enum class Idle { Received, Failed, Busy };
    Idle receiveWhenIdle(std::chrono::milliseconds idle, TimePoint *retryAt);

    class Read {
        friend class PendingReads;
        Mac mac{};
        int reg = 0;
        std::chrono::milliseconds lifetime{0};
        int sends = 0;
        int answered = 0; // requests a reply came for: taken, or doubted and asked again
        // Requests it sent while the register was quiet: kept with the quiet
        // time's, and how many of those were unanswered when it first did.
        int sendsInQuiet = 0;
        int unansweredBefore = 0;
        // When those of them that no reply answered yet can no longer be, in order.
        std::deque<TimePoint> quietAsked;
        TimePoint lastSent{};
        TimePoint firstSent = TimePoint::max();
        // Replies it got since its first request, by value: any of them may
        // be the answer, none a copy of a reply from before it asked.
        std::vector<std::pair<std::uint32_t, int>> gotAfterSend;
        // Replies that arrived before this are not this round's; max while a
        // new round's request has not gone out.
        TimePoint roundFrom = TimePoint::max();
        std::optional<std::uint32_t> value;
        // This round of asking got only a reply that may be a repeat; the
        // next round is due at nextRound.
        bool doubtful = false;
        bool echoRound = false;     // doubtful for fenced echoes
        bool askedOverCopy = false; // asked again because a reply may have been a copy
        TimePoint nextRound{};
        std::uint32_t doubtfulValue = 0;
        int doubtfulRounds = 0;  // rounds in a row that got only such a reply, with doubtfulValue
        int repeatsPossible = 0; // how many of them may be repeats
        bool waiting = false;    // its thread waits on `woken`
        std::condition_variable woken;
    };

private:
    // What a completed read may still bring: a copy of the reply it took
    // until copyUntil, and the replies to its unanswered requests until
    // `until` (its echoes).
    struct Echo {
        std::uint32_t value = 0; // the value it took, which a repeat would carry
        TimePoint copyUntil;
        TimePoint until;
        int unanswered = 0;
        int echoes = 0; // unanswered when it completed
        int seen = 0;   // replies nobody waited for since
        TimePoint lastCounted{};
        // Its echoes are fenced by their value instead of holding the next
        // read back: the register was written since, or the read asked again
        // over a possible copy.
        bool fenced = false;
    };
    // A fenced echo with every request answered: only the copy of its reply
    // may still come, until `until`. Every write leaves one, so they are
    // kept apart, in order of `until`, and looked at from the newest.
    struct FencedCopy {
        std::uint32_t value = 0;
        TimePoint until;
    };
    // Fenced echoes that may repeat a value.
    struct Fence {
        TimePoint until;
        int repeats = 0; // how many replies may repeat the value
    };
    // A reply as it arrived, whoever took it: its copy may still follow.
    struct Arrived {
        std::uint32_t value = 0;
        TimePoint at;
        bool repeated = false; // one of a pair of replies with one value within the copy window
    };

    // What is kept of one switch's register.
    struct Registry {
        // Its quiet time: when each request that may still be answered can
        // no longer be, in order.
        std::deque<TimePoint> unanswered;
        std::list<Echo> echoes; // with unanswered requests, or the last read's
        std::deque<FencedCopy> fencedCopies;
        std::deque<Arrived> arrived; // in order of arrival
        int unrepeated = 0;          // of them not repeated (yet): while none is, nothing need be looked for
    };
    static std::uint64_t keyOf(const Mac &mac, int reg);
    Registry &registry(const Mac &mac, int reg);
    // When replies for the register are trusted again; `now` if they are.
    // The quiet time after a time-out alone, in *quietUntil if given.
    TimePoint trustedFrom(Registry &r, TimePoint now, TimePoint *quietUntil = nullptr);
    // Keeps `count` requests that may be answered until `until`.
    static void keepUnanswered(Registry &r, int count, TimePoint until);
    // Requests that may still be answered at `at`.
    static int unansweredAt(const Registry &r, TimePoint at);
    // A reply during the quiet time: counts it against a request of a read
    // of the register that waits, else against the oldest that may be
    // meant, unless it may be a copy.
    bool countLate(const Mac &mac, int reg, Registry &r, std::uint32_t value, TimePoint arrival, bool copiesLately);
    // A read asks while the register is quiet: its request is kept with
    // the quiet time's.
    static void askInQuiet(Registry &r, Read &read, TimePoint sentAt);
    // Until when echoes that hold the next read back may come; `now` if none.
    static TimePoint echoesUntil(const Registry &r, TimePoint now);
    static void fenceCopy(Registry &r, std::uint32_t value, TimePoint until);
    void prune(Registry &r, TimePoint now);
    // Now and then: forgets the registers with nothing left to keep.
    void sweep(TimePoint now);
    // The fence of echoes that makes `value`, arrived at
    // `arrival`, doubtful, if any.
    std::optional<Fence> fenceFor(const Registry &r, std::uint32_t value, TimePoint arrival) const;
    // Replies with `value` that arrived before `sentAt` and whose copies may
    // still arrive at `arrival`: one at most unless the switch's replies came
    // twice lately. For the last one's value only its own copy, and only
    // from such a switch.
    int copiesPossible(const Registry &r, bool copiesLately, std::uint32_t value, TimePoint sentAt,
                       TimePoint arrival) const;
    // The switch sent more replies than it was asked for lately.
    bool copiesSeenLately(const Mac &mac, TimePoint arrival) const;
    // Counts the reply with `value` a read got since its first request.
    static int countAfterSend(Read &read, std::uint32_t value);
    // The read got more replies than it sent requests, and no other read's
    // can be among them: the switch's replies come twice.
    static bool moreRepliesThanRequests(const Registry &r, const Read &read, TimePoint arrival);
    // Its count of replies with `value`, if it had one.
    static int *countOf(Read &read, std::uint32_t value);
    // The newest reply with `value` within the copy window before `arrival`
    // that no later one repeated: the one a reply at `arrival` may copy.
    Arrived *unrepeatedBefore(Registry &r, std::uint32_t value, TimePoint arrival) const;
    // Keeps a reply's arrival for the copy window: it may be a copy itself.
    void rememberArrival(Registry &r, std::uint32_t value, TimePoint arrival) const;
    // deliver() while the register is quiet.
    int deliverInQuiet(const Mac &mac, int reg, Registry &r, std::uint32_t value, TimePoint arrival, TimePoint now);
    // A reply nobody waited for: counts it as an echo when that is sure.
    void noteUnwanted(const Mac &mac, Registry &r, TimePoint arrival);
    void take(Registry &r, Read &read, std::uint32_t value, TimePoint arrival);
    // waitFor; without newRounds a read that got only doubtful replies waits on.
    Wake waitUntil(Read *read, TimePoint deadline, TimePoint resendAt, bool newRounds, std::uint32_t *value);
    void forget(Read *read);
    // Runs the receiver with the lock released; the receiving role is taken.
    bool receiveAsLeader(std::unique_lock<std::mutex> &lock, TimePoint until);
    void wakeOneWaiting();
    void passOnReceiving();

    const std::chrono::milliseconds lateWindow_;
    const std::chrono::milliseconds copyWindow_;
    mutable std::mutex mutex_;
    std::condition_variable echoesCame_; // reads waiting for echoes go on
    std::list<Read> reads_;
    Receiver receive_;
    bool receiving_ = false; // a thread runs receive_
    TimePoint lastWaited_{};
    std::unordered_map<std::uint64_t, Registry> registers_;
    TimePoint nextSweep_{};
    std::unordered_map<std::uint64_t, TimePoint> copiesSeen_; // by switch
};

} // namespace kelv
