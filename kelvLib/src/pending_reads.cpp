#include "pending_reads.h"

#include <algorithm>

namespace kelv {

void PendingReads::prune(TimePoint now) {
    // Kept a while past their end: a frame that arrived before then may be
    // handed over a little later and must still meet them.
    const TimePoint before = now - kPruneSlack;
    quiet_.remove_if([before](const Quiet &q) { return q.until <= before; });
    echoes_.remove_if([before](const Echo &e) { return e.until <= before; });
    const TimePoint copiesDone = before - copyWindow_;
    arrived_.remove_if([copiesDone](const Arrived &a) { return a.at <= copiesDone; });
}

PendingReads::TimePoint PendingReads::trustedFrom(const Mac &mac, int reg, TimePoint now, TimePoint *quietUntil) {
    prune(now);
    TimePoint until = now;
    for (const Quiet &q : quiet_)
        if (q.reg == reg && q.mac == mac)
            until = std::max(until, q.until);
    if (quietUntil)
        *quietUntil = until;
    for (const Echo &e : echoes_)
        if (e.reg == reg && e.mac == mac && e.unanswered > 0 && !e.fenced)
            until = std::max(until, e.until);
    return until;
}

std::optional<PendingReads::Fence> PendingReads::fenceFor(const Mac &mac, int reg, std::uint32_t value,
                                                          TimePoint arrival) const {
    std::optional<Fence> fence;
    for (const Echo &e : echoes_) {
        if (e.reg != reg || e.mac != mac || e.value != value || !e.fenced || arrival >= e.until)
            continue;
        // A copy of the last reply before the write, and each echo.
        const int repeats = e.unanswered + 1;
        if (!fence)
            fence = Fence{e.until, repeats};
        fence->until = std::max(fence->until, e.until);
        fence->repeats = std::max(fence->repeats, repeats);
    }
    return fence;
}

int PendingReads::copiesPossible(const Mac &mac, int reg, std::uint32_t value, TimePoint sentAt,
                                 TimePoint arrival) const {
    int copies = 0;
    for (const Arrived &a : arrived_)
        if (a.reg == reg && a.mac == mac && a.value == value && a.at < sentAt && arrival < a.at + copyWindow_)
            ++copies;
    return copies;
}

int PendingReads::countAfterSend(Read &read, std::uint32_t value) {
    for (auto &[v, count] : read.gotAfterSend)
        if (v == value)
            return ++count;
    read.gotAfterSend.emplace_back(value, 1);
    return 1;
}

void PendingReads::noteUnwanted(const Mac &mac, int reg, TimePoint arrival) {
    // Counted as an echo only when one read's echoes can be meant, and never
    // what may be a copy of its reply or of the echo counted last.
    Echo *only = nullptr;
    for (Echo &e : echoes_) {
        if (e.reg != reg || e.mac != mac || e.unanswered == 0 || e.until <= arrival)
            continue;
        if (only)
            return;
        only = &e;
    }
    if (!only)
        return;
    // Every echo and every copy may come at most once: with twice as many
    // replies as echoes since the read, the last echo came, even when
    // they came too close together to be told apart.
    const bool allCame = ++only->seen >= 2 * only->echoes;
    if (!allCame && (arrival < only->copyUntil || arrival < only->lastCounted + copyWindow_))
        return;
    only->lastCounted = arrival;
    if (allCame || --only->unanswered == 0) {
        only->unanswered = 0;
        only->until = only->copyUntil;
        replied_.notify_all(); // the last echo came: reads waiting for trust go on
    }
}

void PendingReads::noteWrite(const Mac &mac, int reg) {
    std::lock_guard lock(mutex_);
    prune(std::chrono::steady_clock::now());
    for (Echo &e : echoes_)
        if (e.reg == (reg & 0xFFFF) && e.mac == mac)
            e.fenced = true;
}

std::optional<PendingReads::TimePoint> PendingReads::waitUntilTrusted(const Mac &mac, int reg,
                                                                      std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Only the wait for a quiet time is taken from the time-out.
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    for (;;) {
        const TimePoint now = std::chrono::steady_clock::now();
        TimePoint quietUntil{};
        const TimePoint until = trustedFrom(mac, reg & 0xFFFF, now, &quietUntil);
        if (until <= now)
            return now + left;
        const bool quiet = quietUntil > now;
        if (quiet && left <= std::chrono::nanoseconds(0))
            return std::nullopt;
        // Woken early when the last late reply or echo came.
        replied_.wait_until(lock, quiet ? std::min(until, now + left) : until);
        if (quiet)
            left -= std::chrono::steady_clock::now() - now;
    }
}

void PendingReads::countLate(const Mac &mac, int reg, TimePoint arrival) {
    // As echoes are counted: only when one time-out can be meant, and never
    // what may be a copy of the late reply counted last.
    Quiet *only = nullptr;
    for (Quiet &q : quiet_) {
        if (q.reg != reg || q.mac != mac || q.until <= arrival || q.unanswered == 0)
            continue;
        if (only)
            return;
        only = &q;
    }
    if (!only || arrival < only->lastCounted + copyWindow_)
        return;
    only->lastCounted = arrival;
    if (--only->unanswered == 0) {
        only->until = arrival;
        replied_.notify_all();
    }
}

PendingReads::Read *PendingReads::enlist(const Mac &mac, int reg, std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    Read &read = reads_.emplace_back();
    read.mac = mac;
    read.reg = reg & 0xFFFF;
    read.lifetime = timeout + lateWindow_;
    return &read;
}

void PendingReads::arm(Read *read, TimePoint sentAt) {
    std::lock_guard lock(mutex_);
    ++read->sends;
    read->lastSent = sentAt;
    read->firstSent = std::min(read->firstSent, sentAt);
    read->roundFrom = std::min(read->roundFrom, sentAt);
}

void PendingReads::take(Read &read, std::uint32_t value, TimePoint arrival) {
    read.value = value;
    Echo &echo = echoes_.emplace_back();
    echo.mac = read.mac;
    echo.reg = read.reg;
    echo.value = value;
    echo.copyUntil = arrival + copyWindow_;
    echo.unanswered = std::max(0, read.sends - read.answered);
    echo.echoes = echo.unanswered;
    // A read that asked again over a possible copy sent its requests within
    // moments: their replies carry what it took.
    echo.fenced = read.askedOverCopy;
    echo.until = echo.unanswered > 0 ? std::max(echo.copyUntil, read.lastSent + read.lifetime) : echo.copyUntil;
}

int PendingReads::deliver(const Mac &mac, int reg, std::uint32_t value, TimePoint arrival) {
    std::lock_guard lock(mutex_);
    const TimePoint now = std::chrono::steady_clock::now();
    arrival = std::min(arrival, now);
    const auto remember = [&] { arrived_.push_back({mac, reg, value, arrival}); };
    TimePoint quietUntil{};
    if (trustedFrom(mac, reg, arrival, &quietUntil) > arrival) { // may answer an earlier get
        if (quietUntil > arrival)
            countLate(mac, reg, arrival);
        else
            noteUnwanted(mac, reg, arrival);
        remember();
        return 0;
    }
    const std::optional<Fence> fence = fenceFor(mac, reg, value, arrival);
    int taken = 0;
    bool waited = false;
    for (Read &read : reads_) {
        if (read.value || read.reg != reg || read.mac != mac || arrival < read.roundFrom)
            continue;
        waited = true;
        read.woken.notify_one();
        // Any reply from before the read asked may have a copy on its way:
        // the value is sure once more replies since then carried it.
        const int copies = copiesPossible(mac, reg, value, read.firstSent, arrival);
        const bool copySure = countAfterSend(read, value) > copies;
        // The first reply of a round of asking answers its request, even
        // when its value is not sure yet; what may be a copy answers none.
        if (!read.doubtful && (fence || copySure))
            ++read.answered;
        if (fence) {
            if (!read.doubtful) {
                read.doubtful = true;
                read.echoRound = true;
                read.nextRound = std::min(now + copyWindow_, fence->until);
                // Only rounds that got the same value add up: another
                // value may be a repeat of another reply.
                if (read.doubtfulRounds == 0 || read.doubtfulValue != value) {
                    read.doubtfulValue = value;
                    read.doubtfulRounds = 0;
                    read.repeatsPossible = 0;
                }
                ++read.doubtfulRounds;
                read.repeatsPossible = std::max(read.repeatsPossible, fence->repeats);
            }
            if (value != read.doubtfulValue || read.doubtfulRounds <= read.repeatsPossible || !copySure)
                continue;
        } else if (!copySure) {
            // Asking again at once settles it: its reply is no such copy.
            if (!read.doubtful) {
                read.doubtful = true;
                read.echoRound = false;
                read.askedOverCopy = true;
                read.nextRound = now;
            }
            continue;
        }
        take(read, value, arrival);
        ++taken;
    }
    if (!waited)
        noteUnwanted(mac, reg, arrival);
    remember();
    return taken;
}

void PendingReads::forget(Read *read) {
    reads_.remove_if([read](const Read &r) { return &r == read; });
}

PendingReads::Wake PendingReads::waitFor(Read *read, TimePoint deadline, TimePoint resendAt, std::uint32_t *value) {
    return waitUntil(read, deadline, resendAt, true, value);
}

void PendingReads::setReceiver(Receiver receive) {
    std::lock_guard lock(mutex_);
    receive_ = std::move(receive);
}

void PendingReads::wakeOneWaiting() {
    for (Read &read : reads_)
        if (read.waiting && !read.value) {
            read.woken.notify_one();
            return;
        }
}

bool PendingReads::receiveAsLeader(std::unique_lock<std::mutex> &lock, TimePoint until) {
    receiving_ = true;
    const Receiver receive = receive_;
    lock.unlock();
    const bool ok = receive(until);
    lock.lock();
    receiving_ = false;
    wakeOneWaiting(); // it may receive now
    return ok;
}

PendingReads::Idle PendingReads::receiveWhenIdle(std::chrono::milliseconds idle, TimePoint *retryAt) {
    std::unique_lock lock(mutex_);
    const TimePoint now = std::chrono::steady_clock::now();
    *retryAt = now + idle;
    if (!receive_ || receiving_ || !reads_.empty())
        return Idle::Busy;
    if (now < lastWaited_ + idle) {
        *retryAt = lastWaited_ + idle;
        return Idle::Busy;
    }
    // Long enough to wait for traffic, short enough to hand over to a read soon.
    return receiveAsLeader(lock, now + std::chrono::milliseconds(100)) ? Idle::Received : Idle::Failed;
}

PendingReads::Wake PendingReads::waitUntil(Read *read, TimePoint deadline, TimePoint resendAt, bool newRounds,
                                           std::uint32_t *value) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (read->value) {
            if (value)
                *value = *read->value;
            forget(read);
            return Wake::Replied;
        }
        const TimePoint now = std::chrono::steady_clock::now();
        TimePoint wake = deadline;
        if (read->doubtful && newRounds) {
            if (read->nextRound <= now && now < deadline) {
                read->doubtful = false;
                // A round against echoes counts only replies to its own request.
                if (read->echoRound)
                    read->roundFrom = TimePoint::max(); // until the request goes out again
                return Wake::SendAgain;
            }
            wake = std::min(wake, read->nextRound);
        } else if (resendAt < deadline) {
            if (resendAt <= now)
                return Wake::SendAgain;
            wake = std::min(wake, resendAt);
        }
        if (now >= deadline)
            break;
        lastWaited_ = now;
        if (receive_ && !receiving_) {
            if (!receiveAsLeader(lock, wake))
                read->woken.wait_until(lock, wake); // a failing wire: do not spin on it
            continue;
        }
        read->waiting = true;
        read->woken.wait_until(lock, wake);
        read->waiting = false;
    }
    if (read->sends > 0) {
        const TimePoint now = std::chrono::steady_clock::now();
        quiet_.push_back({read->mac,
                          read->reg,
                          std::max(now + lateWindow_, read->lastSent + read->lifetime),
                          std::max(0, read->sends - read->answered),
                          {}});
    }
    forget(read);
    return Wake::TimedOut;
}

std::optional<std::uint32_t> PendingReads::wait(Read *read, std::chrono::milliseconds timeout, bool *askAgain) {
    const TimePoint deadline = std::chrono::steady_clock::now() + timeout;
    std::uint32_t value = 0;
    switch (waitUntil(read, deadline, deadline, askAgain != nullptr, &value)) {
    case Wake::Replied: return value;
    case Wake::SendAgain: *askAgain = true; return std::nullopt;
    case Wake::TimedOut: break;
    }
    return std::nullopt;
}

std::size_t PendingReads::size() const {
    std::lock_guard lock(mutex_);
    return reads_.size();
}

} // namespace kelv
