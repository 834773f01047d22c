#include "pending_reads.h"

namespace kelv {

PendingReads::TimePoint PendingReads::quietUntil(const Mac &mac, int reg, TimePoint now) {
    TimePoint until = now;
    quiet_.remove_if([now](const Quiet &q) { return q.until <= now; });
    for (const Quiet &q : quiet_)
        if (q.reg == reg && q.mac == mac && q.until > until) until = q.until;
    return until;
}

PendingReads::Quiet *PendingReads::find(std::list<Quiet> &list, const Mac &mac, int reg, TimePoint now) {
    list.remove_if([now](const Quiet &q) { return q.until <= now; });
    for (Quiet &q : list)
        if (q.reg == reg && q.mac == mac) return &q;
    return nullptr;
}

void PendingReads::addUntil(std::list<Quiet> &list, const Mac &mac, int reg, TimePoint until, std::uint32_t value) {
    for (Quiet &q : list) {
        if (q.reg == reg && q.mac == mac) {
            if (until > q.until) q.until = until;
            q.value = value;
            return;
        }
    }
    list.push_back({mac, reg, until, value});
}

void PendingReads::makeQuiet(const Mac &mac, int reg, TimePoint until) { addUntil(quiet_, mac, reg, until); }

void PendingReads::noteWrite(const Mac &mac, int reg) {
    std::lock_guard lock(mutex_);
    const TimePoint now = std::chrono::steady_clock::now();
    if (const Quiet *replied = find(copyMayFollow_, mac, reg & 0xFFFF, now))
        addUntil(fenced_, mac, replied->reg, replied->until, replied->value);
}

void PendingReads::waitUntilTrusted(const Mac &mac, int reg) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const TimePoint now = std::chrono::steady_clock::now();
        const TimePoint until = quietUntil(mac, reg & 0xFFFF, now);
        if (until <= now) return;
        // Nothing shortens a quiet time, so this only wakes for the clock.
        replied_.wait_until(lock, until);
    }
}

PendingReads::Read *PendingReads::enlist(const Mac &mac, int reg) {
    std::lock_guard lock(mutex_);
    Read &read = reads_.emplace_back();
    read.mac = mac;
    read.reg = reg & 0xFFFF;
    return &read;
}

void PendingReads::arm(Read *read) {
    std::lock_guard lock(mutex_);
    read->armed = true;
}

int PendingReads::deliver(const Mac &mac, int reg, std::uint32_t value) {
    int taken = 0;
    {
        std::lock_guard lock(mutex_);
        const TimePoint now = std::chrono::steady_clock::now();
        if (quietUntil(mac, reg, now) > now) return 0;  // may answer an earlier get
        const Quiet *fence = find(fenced_, mac, reg, now);
        const bool mayBeCopy = fence && fence->value == value;
        for (Read &read : reads_) {
            if (read.armed && !read.value && read.reg == reg && read.mac == mac) {
                if (mayBeCopy) {
                    read.doubtfulUntil = fence->until;
                    continue;
                }
                read.value = value;
                ++taken;
            }
        }
        if (taken) addUntil(copyMayFollow_, mac, reg, now + copyWindow_, value);
    }
    replied_.notify_all();
    return taken;
}

std::optional<std::uint32_t> PendingReads::wait(Read *read, std::chrono::milliseconds timeout, bool *askAgain) {
    std::unique_lock lock(mutex_);
    const TimePoint deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (read->value) break;
        const TimePoint now = std::chrono::steady_clock::now();
        if (askAgain && read->doubtfulUntil && *read->doubtfulUntil <= now) {
            read->doubtfulUntil.reset();
            read->armed = false;  // until the request goes out again
            *askAgain = true;
            return std::nullopt;
        }
        if (now >= deadline) break;
        TimePoint until = deadline;
        if (askAgain && read->doubtfulUntil && *read->doubtfulUntil < until) until = *read->doubtfulUntil;
        replied_.wait_until(lock, until);
    }
    const std::optional<std::uint32_t> value = read->value;
    if (!value && read->armed) makeQuiet(read->mac, read->reg, std::chrono::steady_clock::now() + lateWindow_);
    reads_.remove_if([read](const Read &r) { return &r == read; });
    return value;
}

std::size_t PendingReads::size() const {
    std::lock_guard lock(mutex_);
    return reads_.size();
}

}  // namespace kelv
