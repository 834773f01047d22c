#include "pending_reads.h"

namespace kelv {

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
        for (Read &read : reads_) {
            if (read.armed && !read.value && read.reg == reg && read.mac == mac) {
                read.value = value;
                ++taken;
            }
        }
    }
    if (taken) replied_.notify_all();
    return taken;
}

std::optional<std::uint32_t> PendingReads::wait(Read *read, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    replied_.wait_for(lock, timeout, [read] { return read->value.has_value(); });
    const std::optional<std::uint32_t> value = read->value;
    reads_.remove_if([read](const Read &r) { return &r == read; });
    return value;
}

std::size_t PendingReads::size() const {
    std::lock_guard lock(mutex_);
    return reads_.size();
}

}  // namespace kelv
