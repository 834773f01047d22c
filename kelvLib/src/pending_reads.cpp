#include "pending_reads.h"

#include <algorithm>

namespace kelv {

std::uint64_t PendingReads::keyOf(const Mac &mac, int reg) {
    std::uint64_t key = 0;
    for (std::uint8_t byte : mac)
        key = key << 8 | byte;
    return key << 16 | static_cast<std::uint16_t>(reg);
}

PendingReads::Registry &PendingReads::registry(const Mac &mac, int reg) { return registers_[keyOf(mac, reg)]; }

void PendingReads::prune(Registry &r, TimePoint now) {
    // Kept a while past their end: a frame that arrived before then may be
    // handed over a little later and must still meet them.
    const TimePoint before = now - kPruneSlack;
    while (!r.unanswered.empty() && r.unanswered.front() <= before)
        r.unanswered.pop_front();
    r.echoes.remove_if([before](const Echo &e) { return e.until <= before; });
    while (!r.fencedCopies.empty() && r.fencedCopies.front().until <= before)
        r.fencedCopies.pop_front();
    const TimePoint copiesDone = before - copyWindow_;
    while (!r.arrived.empty() && r.arrived.front().at <= copiesDone) {
        r.unrepeated -= r.arrived.front().repeated ? 0 : 1;
        r.arrived.pop_front();
    }
}

void PendingReads::sweep(TimePoint now) {
    if (now < nextSweep_)
        return;
    nextSweep_ = now + kPruneSlack;
    for (auto it = registers_.begin(); it != registers_.end();) {
        prune(it->second, now);
        const Registry &r = it->second;
        it = r.unanswered.empty() && r.echoes.empty() && r.fencedCopies.empty() && r.arrived.empty()
                 ? registers_.erase(it)
                 : std::next(it);
    }
}

PendingReads::TimePoint PendingReads::trustedFrom(Registry &r, TimePoint now, TimePoint *quietUntil) {
    prune(r, now);
    TimePoint until = now;
    if (!r.unanswered.empty())
        until = std::max(until, r.unanswered.back());
    if (quietUntil)
        *quietUntil = until;
    return std::max(until, echoesUntil(r, now));
}

PendingReads::TimePoint PendingReads::echoesUntil(const Registry &r, TimePoint now) {
    TimePoint until = now;
    for (const Echo &e : r.echoes)
        if (e.unanswered > 0 && !e.fenced)
            until = std::max(until, e.until);
    return until;
}

void PendingReads::waitUntilTrusted(const Mac &mac, int reg) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const TimePoint now = std::chrono::steady_clock::now();
        Registry &r = registry(mac, reg & 0xFFFF);
        prune(r, now);
        const TimePoint until = echoesUntil(r, now);
        if (until <= now)
            return;
        echoesCame_.wait_until(lock, until); // woken early when the last echo came
    }
}

std::optional<PendingReads::Fence> PendingReads::fenceFor(const Registry &r, std::uint32_t value,
                                                          TimePoint arrival) const {
    std::optional<Fence> fence;
    for (const Echo &e : r.echoes) {
        if (e.value != value || !e.fenced || arrival >= e.until)
            continue;
        // A copy of the last reply before the write, and each echo.
        const int repeats = e.unanswered + 1;
        if (!fence)
            fence = Fence{e.until, repeats};
        fence->until = std::max(fence->until, e.until);
        fence->repeats = std::max(fence->repeats, repeats);
    }
    for (auto c = r.fencedCopies.rbegin(); c != r.fencedCopies.rend() && arrival < c->until; ++c) {
        if (c->value != value)
            continue;
        if (!fence)
            fence = Fence{c->until, 1};
        fence->until = std::max(fence->until, c->until);
    }
    return fence;
}

bool PendingReads::copiesSeenLately(const Mac &mac, TimePoint arrival) const {
    const auto seen = copiesSeen_.find(keyOf(mac, 0));
    return seen != copiesSeen_.end() && arrival < seen->second + kCopiesRemembered;
}

int PendingReads::copiesPossible(const Registry &r, bool copiesLately, std::uint32_t value, TimePoint sentAt,
                                 TimePoint arrival) const {
    // The register's last reply before the read asked is what it held
    // then; a copy of it repeats that value, as the switch itself would
    // while nothing changed, so only older values are in doubt. Newest
    // first, back to the oldest whose copy may still come.
    const Arrived *last = nullptr;
    int copies = 0;
    for (auto a = r.arrived.rbegin(); a != r.arrived.rend(); ++a) {
        if (a->at >= sentAt)
            continue;
        if (arrival >= a->at + copyWindow_)
            break;
        if (!last) {
            last = &*a;
            if (last->value == value)
                break; // older replies change nothing then
        }
        if (a->value == value)
            ++copies;
    }
    if (last && last->value == value)
        return copiesLately && !last->repeated ? 1 : 0;
    // A switch that sent no copies lately would show it by its first one:
    // only one of the older replies may still have a copy on its way, however
    // many came. Each of them is counted once copies were seen.
    return copiesLately ? copies : std::min(copies, 1);
}

int *PendingReads::countOf(Read &read, std::uint32_t value) {
    for (auto &[v, count] : read.gotAfterSend)
        if (v == value)
            return &count;
    return nullptr;
}

bool PendingReads::moreRepliesThanRequests(const Registry &r, const Read &read, TimePoint arrival) {
    // Unless an earlier read's request may still be answered.
    for (const Echo &e : r.echoes)
        if (e.unanswered > 0 && e.until > arrival)
            return false;
    int replies = 0;
    for (const auto &[value, count] : read.gotAfterSend)
        replies += count;
    return replies > read.sends;
}

int PendingReads::countAfterSend(Read &read, std::uint32_t value) {
    if (int *count = countOf(read, value))
        return ++*count;
    read.gotAfterSend.emplace_back(value, 1);
    return 1;
}

void PendingReads::noteUnwanted(const Mac &mac, Registry &r, TimePoint arrival) {
    // Counted as an echo only when one read's echoes can be meant, and never
    // what may be a copy of its reply or of the echo counted last.
    Echo *only = nullptr;
    for (Echo &e : r.echoes) {
        if (e.unanswered == 0 || e.until <= arrival)
            continue;
        if (only)
            return;
        only = &e;
    }
    if (!only) {
        copiesSeen_[keyOf(mac, 0)] = arrival; // more replies than requests: this switch's replies come twice
        return;
    }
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
        echoesCame_.notify_all();
    }
}

void PendingReads::noteWrite(const Mac &mac, int reg) {
    std::lock_guard lock(mutex_);
    Registry &r = registry(mac, reg & 0xFFFF);
    prune(r, std::chrono::steady_clock::now());
    for (auto e = r.echoes.begin(); e != r.echoes.end();) {
        if (e->unanswered > 0) {
            e->fenced = true;
            ++e;
            continue;
        }
        fenceCopy(r, e->value, e->until);
        e = r.echoes.erase(e);
    }
}

void PendingReads::fenceCopy(Registry &r, std::uint32_t value, TimePoint until) {
    const auto later = std::upper_bound(r.fencedCopies.begin(), r.fencedCopies.end(), until,
                                        [](TimePoint t, const FencedCopy &c) { return t < c.until; });
    r.fencedCopies.insert(later, FencedCopy{value, until});
}

void PendingReads::keepUnanswered(Registry &r, int count, TimePoint until) {
    r.unanswered.insert(std::upper_bound(r.unanswered.begin(), r.unanswered.end(), until), count, until);
}

int PendingReads::unansweredAt(const Registry &r, TimePoint at) {
    return static_cast<int>(r.unanswered.end() - std::upper_bound(r.unanswered.begin(), r.unanswered.end(), at));
}

bool PendingReads::countLate(const Mac &mac, int reg, Registry &r, std::uint32_t value, TimePoint arrival,
                             bool copiesLately) {
    const auto oldest = std::upper_bound(r.unanswered.begin(), r.unanswered.end(), arrival);
    if (oldest == r.unanswered.end())
        return false;
    // From a switch whose replies come twice, one that may be the copy of
    // an earlier one answers nothing.
    if (copiesLately && unrepeatedBefore(r, value, arrival))
        return false;
    // A reply while a read waits answers one of its own requests that went
    // out before it, as one that came at once does: so reads answered at
    // once leave the quiet time to end with the requests of the read that
    // timed out, instead of carrying it on with their own for as long as
    // they are made. Else the oldest is let go, which keeps at least as many
    // as may still come, later on too.
    for (Read &read : reads_) {
        if (read.value || read.reg != reg || read.mac != mac || read.quietAsked.empty() ||
            read.quietAsked.front() - read.lifetime > arrival)
            continue;
        const auto own = std::lower_bound(oldest, r.unanswered.end(), read.quietAsked.front());
        read.quietAsked.pop_front();
        if (own != r.unanswered.end()) {
            r.unanswered.erase(own);
            return true;
        }
    }
    r.unanswered.erase(oldest);
    return true;
}

void PendingReads::askInQuiet(Registry &r, Read &read, TimePoint sentAt) {
    if (read.sendsInQuiet++ == 0)
        read.unansweredBefore = unansweredAt(r, sentAt);
    keepUnanswered(r, 1, sentAt + read.lifetime);
    read.quietAsked.push_back(sentAt + read.lifetime);
}

PendingReads::Read *PendingReads::enlist(const Mac &mac, int reg, std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    Read &read = reads_.emplace_back();
    read.mac = mac;
    read.reg = reg & 0xFFFF;
    read.lifetime = timeout + lateWindow_;
    return &read;
}

int PendingReads::requestsDue(Read *read, bool afterReply) {
    std::lock_guard lock(mutex_);
    const TimePoint now = std::chrono::steady_clock::now();
    Registry &r = registry(read->mac, read->reg);
    prune(r, now);
    // From a switch whose replies come twice, replies to requests sent at
    // once count as one another's copies: only one of them would count.
    if (unansweredAt(r, now) == 0 || (afterReply && read->sendsInQuiet > 0) || copiesSeenLately(read->mac, now))
        return 1;
    const int unanswered = read->sendsInQuiet > 0 ? read->unansweredBefore : unansweredAt(r, now);
    int best = 0;
    for (const auto &[value, count] : read->gotAfterSend)
        best = std::max(best, count);
    return std::clamp(unanswered + 1 - best, 1, kMostRequestsAtOnce);
}

void PendingReads::arm(Read *read, TimePoint sentAt) {
    std::lock_guard lock(mutex_);
    ++read->sends;
    read->lastSent = sentAt;
    read->firstSent = std::min(read->firstSent, sentAt);
    read->roundFrom = std::min(read->roundFrom, sentAt);
    Registry &r = registry(read->mac, read->reg);
    prune(r, sentAt);
    if (unansweredAt(r, sentAt) > 0)
        askInQuiet(r, *read, sentAt);
}

void PendingReads::take(Registry &r, Read &read, std::uint32_t value, TimePoint arrival) {
    read.value = value;
    // Of the reads that left no echo only the last matters: its reply is the
    // one a copy before a write would repeat.
    r.echoes.remove_if([](const Echo &e) { return e.unanswered == 0 && !e.fenced; });
    const TimePoint copyUntil = arrival + copyWindow_;
    const int unanswered = std::max(0, read.sends - read.answered - read.sendsInQuiet); // those are kept as quiet
    // A read that asked again over a possible copy sent its requests within
    // moments: their replies carry what it took.
    if (read.askedOverCopy && unanswered == 0) {
        fenceCopy(r, value, copyUntil);
        return;
    }
    Echo &echo = r.echoes.emplace_back();
    echo.value = value;
    echo.copyUntil = copyUntil;
    echo.unanswered = unanswered;
    echo.echoes = unanswered;
    echo.fenced = read.askedOverCopy;
    echo.until = unanswered > 0 ? std::max(copyUntil, read.lastSent + read.lifetime) : copyUntil;
}

PendingReads::Arrived *PendingReads::unrepeatedBefore(Registry &r, std::uint32_t value, TimePoint arrival) const {
    for (auto a = r.arrived.rbegin(); r.unrepeated > 0 && a != r.arrived.rend() && arrival < a->at + copyWindow_; ++a)
        if (a->value == value && !a->repeated)
            return &*a;
    return nullptr;
}

void PendingReads::rememberArrival(Registry &r, std::uint32_t value, TimePoint arrival) const {
    // The newest earlier reply with this value that nothing repeated yet
    // may have been repeated by this one.
    Arrived *original = unrepeatedBefore(r, value, arrival);
    if (original) {
        original->repeated = true;
        --r.unrepeated;
    } else {
        ++r.unrepeated;
    }
    r.arrived.push_back({value, arrival, original != nullptr}); // a pair is taken as a reply and its copy
}

int PendingReads::deliverInQuiet(const Mac &mac, int reg, Registry &r, std::uint32_t value, TimePoint arrival,
                                 TimePoint now) {
    // Of the replies since a read asked, at most as many as there were
    // unanswered requests then can be late ones, each with any value, and
    // copies of replies from before: a value counted more often is what the
    // switch held after the read asked.
    const bool copiesLately = copiesSeenLately(mac, arrival);
    // An echo of a read that took its answer may be meant just as well.
    const bool counted = echoesUntil(r, arrival) <= arrival && countLate(mac, reg, r, value, arrival, copiesLately);
    int taken = 0;
    for (Read &read : reads_) {
        if (read.value || read.reg != reg || read.mac != mac || arrival < read.roundFrom)
            continue;
        read.woken.notify_one();
        const int copies = copiesPossible(r, copiesLately, value, read.firstSent, arrival);
        int count = 0;
        if (counted)
            count = countAfterSend(read, value);
        else if (const int *before = countOf(read, value))
            count = *before;
        if (count > read.unansweredBefore + copies) {
            take(r, read, value, arrival);
            ++taken;
        } else if (!read.doubtful) {
            // Asks again, once a copy window after it last asked: a switch
            // whose replies all come late is asked no more often the more
            // of them come.
            read.doubtful = true;
            read.echoRound = false;
            read.nextRound = std::max(now, read.lastSent + copyWindow_);
        }
    }
    rememberArrival(r, value, arrival);
    return taken;
}

int PendingReads::deliver(const Mac &mac, int reg, std::uint32_t value, TimePoint arrival) {
    std::lock_guard lock(mutex_);
    const TimePoint now = std::chrono::steady_clock::now();
    arrival = std::min(arrival, now);
    sweep(now);
    Registry &r = registry(mac, reg);
    TimePoint quietUntil{};
    const bool trusted = trustedFrom(r, arrival, &quietUntil) <= arrival;
    if (!trusted && quietUntil <= arrival) { // an echo: nobody asked since that read
        noteUnwanted(mac, r, arrival);
        rememberArrival(r, value, arrival);
        return 0;
    }
    if (!trusted)
        return deliverInQuiet(mac, reg, r, value, arrival, now);
    const std::optional<Fence> fence = fenceFor(r, value, arrival);
    int taken = 0;
    bool waited = false;
    for (Read &read : reads_) {
        if (read.value || read.reg != reg || read.mac != mac || arrival < read.roundFrom)
            continue;
        waited = true;
        read.woken.notify_one();
        // Any reply from before the read asked may have a copy on its way:
        // the value is sure once more replies since then carried it.
        const bool copiesLately = copiesSeenLately(mac, arrival);
        const int copies = copiesPossible(r, copiesLately, value, read.firstSent, arrival);
        const bool copySure = countAfterSend(read, value) > copies;
        if (!copiesLately && moreRepliesThanRequests(r, read, arrival))
            copiesSeen_[keyOf(mac, 0)] = arrival;
        // The first reply of a round of asking answers its request, even
        // when its value is not sure yet; what may be a copy answers none.
        if (!read.doubtful && (fence || copySure))
            ++read.answered;
        if (fence) {
            if (!read.doubtful) {
                read.doubtful = true;
                read.echoRound = true;
                // From a switch that sent no copies lately each repeat, an
                // echo or the copy of the last reply, comes once at most:
                // rounds asked at once settle it, as more rounds with the
                // value than there are repeats got at least one answer.
                // Otherwise the round waits out the copy window, so that the
                // copy of a repeat lands while it is doubted.
                read.nextRound = copiesLately ? std::min(now + copyWindow_, fence->until) : now;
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
        take(r, read, value, arrival);
        ++taken;
    }
    if (!waited)
        noteUnwanted(mac, r, arrival);
    rememberArrival(r, value, arrival);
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

void PendingReads::passOnReceiving() {
    // A read that was woken to receive next but leaves: another one must.
    if (!receiving_)
        wakeOneWaiting();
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
    const bool ok = receiveAsLeader(lock, now + std::chrono::milliseconds(100));
    wakeOneWaiting(); // a read that came meanwhile receives from now on
    return ok ? Idle::Received : Idle::Failed;
}

PendingReads::Wake PendingReads::waitUntil(Read *read, TimePoint deadline, TimePoint resendAt, bool newRounds,
                                           std::uint32_t *value) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (read->value) {
            if (value)
                *value = *read->value;
            forget(read);
            passOnReceiving();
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
                passOnReceiving();
                return Wake::SendAgain;
            }
            wake = std::min(wake, read->nextRound);
        } else if (resendAt < deadline) {
            if (resendAt <= now) {
                passOnReceiving();
                return Wake::SendAgain;
            }
            wake = std::min(wake, resendAt);
        }
        if (now >= deadline)
            break;
        lastWaited_ = now;
        if (receive_ && !receiving_) {
            // The leader receives again until it leaves, and only then hands
            // the role on: waking another read after every receive would cost
            // a wake-up per reply for nothing.
            if (!receiveAsLeader(lock, wake)) {
                wakeOneWaiting();                   // another may get through
                read->woken.wait_until(lock, wake); // a failing wire: do not spin on it
            }
            continue;
        }
        read->waiting = true;
        read->woken.wait_until(lock, wake);
        read->waiting = false;
    }
    if (read->sends > 0) {
        const TimePoint now = std::chrono::steady_clock::now();
        keepUnanswered(registry(read->mac, read->reg), std::max(0, read->sends - read->answered - read->sendsInQuiet),
                       std::max(now + lateWindow_, read->lastSent + read->lifetime));
    }
    forget(read);
    passOnReceiving();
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
