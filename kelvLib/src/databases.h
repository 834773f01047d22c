// The discovery databases: switches seen in hello replies and the links
// between them. Fixed capacity, sorted by key, one lock per table; records
// are added or refreshed in place and never removed.
#pragma once

#include "wire.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>

namespace kelv {

using Clock = std::function<std::int64_t()>; // whole seconds

inline std::int64_t wallClockSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

struct SwitchRecord {
    Mac mac{};
    int chipId = 0;
    int vendorId = 0;
    std::int64_t lastSeen = 0;
};

struct LinkRecord {
    Mac uplinkMac{};
    int uplinkPort = 0;
    Mac downlinkMac{};
    int downlinkPort = 0;
    std::int64_t lastSeen = 0;
};

// A sorted table of at most Capacity records. A full table ignores new keys
// but still refreshes the records it holds.
template <typename Record, std::size_t Capacity, typename KeyLess>
class SortedTable {
public:
    explicit SortedTable(Clock clock = wallClockSeconds) : clock_(std::move(clock)) {}

    void clear() {
        std::lock_guard lock(mutex_);
        count_ = 0;
    }

    int count() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(count_);
    }

    // Inserts `record` or, when its key is known, lets `refresh` update the
    // stored one. Either way the record is stamped with the current time.
    template <typename Refresh>
    void upsert(Record record, Refresh refresh) {
        std::lock_guard lock(mutex_);
        const auto end = records_.begin() + static_cast<std::ptrdiff_t>(count_);
        auto it = std::lower_bound(records_.begin(), end, record, KeyLess{});
        const std::int64_t now = clock_();
        if (it != end && !KeyLess{}(record, *it)) {
            refresh(*it);
            it->lastSeen = now;
            return;
        }
        if (count_ == Capacity)
            return;
        std::move_backward(it, end, end + 1);
        record.lastSeen = now;
        *it = record;
        ++count_;
    }

    // The record at `index` and its age in seconds; nothing for a bad index.
    std::optional<std::pair<Record, int>> entry(int index) const {
        std::lock_guard lock(mutex_);
        if (index < 0 || static_cast<std::size_t>(index) >= count_)
            return std::nullopt;
        const Record &r = records_[static_cast<std::size_t>(index)];
        return std::make_pair(r, static_cast<int>(clock_() - r.lastSeen));
    }

private:
    mutable std::mutex mutex_;
    std::array<Record, Capacity> records_{};
    std::size_t count_ = 0;
    Clock clock_;
};

struct SwitchKeyLess {
    bool operator()(const SwitchRecord &a, const SwitchRecord &b) const { return a.mac < b.mac; }
};

struct LinkKeyLess {
    bool operator()(const LinkRecord &a, const LinkRecord &b) const {
        if (a.uplinkMac != b.uplinkMac)
            return a.uplinkMac < b.uplinkMac;
        return a.uplinkPort < b.uplinkPort;
    }
};

constexpr std::size_t kSwitchCapacity = 128;
constexpr std::size_t kLinkCapacity = 512;

class SwitchDatabase : public SortedTable<SwitchRecord, kSwitchCapacity, SwitchKeyLess> {
public:
    using SortedTable::SortedTable;
    void insert(const Mac &mac, int chipId, int vendorId);
};

class LinkDatabase : public SortedTable<LinkRecord, kLinkCapacity, LinkKeyLess> {
public:
    using SortedTable::SortedTable;
    void insert(const Mac &downlinkMac, int downlinkPort, const Mac &uplinkMac, int uplinkPort);
};

} // namespace kelv
