#include "pending_reads.h"

#include <algorithm>

namespace kelv {

void PendingReads::prune(TimePoint now) {
    quiet_.remove_if([now](const Quiet &q) { return q.until <= now; });
    echoes_.remove_if([now](const Echo &e) { return e.until <= now; });
}

PendingReads::TimePoint PendingReads::trustedFrom(const Mac &mac, int reg, TimePoint now) {
    prune(now);
    TimePoint until = now;
    for (const Quiet &q : quiet_)
        if (q.reg == reg && q.mac == mac)
            until = std::max(until, q.until);
    for (const Echo &e : echoes_)
        if (e.reg == reg && e.mac == mac && e.unanswered > 0 && !e.written)
            until = std::max(until, e.until);
    return until;
}

const PendingReads::Echo *PendingReads::fenceFor(const Mac &mac, int reg, std::uint32_t value) const {
    const Echo *fence = nullptr;
    for (const Echo &e : echoes_)
        if (e.reg == reg && e.mac == mac && e.written && e.value == value && (!fence || e.until > fence->until))
            fence = &e;
    return fence;
}

void PendingReads::countEcho(const Mac &mac, int reg, TimePoint now) {
    // Only when one read's echoes can be meant, and never what may be a copy
    // of its reply or of the echo counted last.
    Echo *only = nullptr;
    for (Echo &e : echoes_) {
        if (e.reg != reg || e.mac != mac || e.unanswered == 0)
            continue;
        if (only)
            return;
        only = &e;
    }
    if (!only || now < only->copyUntil || now < only->lastCounted + copyWindow_)
        return;
    only->lastCounted = now;
    if (--only->unanswered == 0)
        only->until = only->copyUntil;
}

void PendingReads::noteWrite(const Mac &mac, int reg) {
    std::lock_guard lock(mutex_);
    prune(std::chrono::steady_clock::now());
    for (Echo &e : echoes_)
        if (e.reg == (reg & 0xFFFF) && e.mac == mac)
            e.written = true;
}

void PendingReads::waitUntilTrusted(const Mac &mac, int reg) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const TimePoint now = std::chrono::steady_clock::now();
        const TimePoint until = trustedFrom(mac, reg & 0xFFFF, now);
        if (until <= now)
            return;
        // Woken early when the last echo came.
        replied_.wait_until(lock, until);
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

void PendingReads::arm(Read *read) {
    std::lock_guard lock(mutex_);
    read->armed = true;
    ++read->sends;
    read->lastSent = std::chrono::steady_clock::now();
}

void PendingReads::take(Read &read, std::uint32_t value, TimePoint now) {
    read.value = value;
    Echo &echo = echoes_.emplace_back();
    echo.mac = read.mac;
    echo.reg = read.reg;
    echo.value = value;
    echo.copyUntil = now + copyWindow_;
    echo.unanswered = std::max(0, read.sends - read.answered);
    echo.until = echo.unanswered > 0 ? std::max(echo.copyUntil, read.lastSent + read.lifetime) : echo.copyUntil;
}

int PendingReads::deliver(const Mac &mac, int reg, std::uint32_t value) {
    int taken = 0;
    {
        std::lock_guard lock(mutex_);
        const TimePoint now = std::chrono::steady_clock::now();
        if (trustedFrom(mac, reg, now) > now) { // may answer an earlier get
            countEcho(mac, reg, now);
            replied_.notify_all();
            return 0;
        }
        const Echo *fence = fenceFor(mac, reg, value);
        bool waited = false;
        for (Read &read : reads_) {
            if (!read.armed || read.value || read.reg != reg || read.mac != mac)
                continue;
            waited = true;
            // The first reply of a round of asking answers its request, even
            // when its value is not sure yet.
            if (!read.doubtfulSince)
                ++read.answered;
            if (fence) {
                if (!read.doubtfulSince) {
                    read.doubtfulSince = now;
                    read.doubtfulUntil = fence->until;
                    ++read.doubtfulRounds;
                    // A copy of the last reply before the write, and each echo.
                    read.repeatsPossible = std::max(read.repeatsPossible, fence->unanswered + 1);
                }
                if (read.doubtfulRounds <= read.repeatsPossible)
                    continue;
            }
            take(read, value, now);
            ++taken;
        }
        if (!waited)
            countEcho(mac, reg, now);
    }
    replied_.notify_all();
    return taken;
}

void PendingReads::forget(Read *read) {
    reads_.remove_if([read](const Read &r) { return &r == read; });
}

PendingReads::Wake PendingReads::waitFor(Read *read, TimePoint deadline, TimePoint resendAt, std::uint32_t *value) {
    return waitUntil(read, deadline, resendAt, true, value);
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
        if (read->doubtfulSince && newRounds) {
            // Ask again once a copy of that reply can no longer be on its way,
            // or at once when the fence ended.
            const TimePoint nextRound = std::min(*read->doubtfulSince + copyWindow_, read->doubtfulUntil);
            if (nextRound <= now && now < deadline) {
                read->doubtfulSince.reset();
                read->armed = false; // until the request goes out again
                return Wake::SendAgain;
            }
            wake = std::min(wake, nextRound);
        } else if (resendAt < deadline) {
            if (resendAt <= now)
                return Wake::SendAgain;
            wake = std::min(wake, resendAt);
        }
        if (now >= deadline)
            break;
        replied_.wait_until(lock, wake);
    }
    if (read->sends > 0) {
        const TimePoint now = std::chrono::steady_clock::now();
        quiet_.push_back({read->mac, read->reg, std::max(now + lateWindow_, read->lastSent + read->lifetime)});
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
