#include "hello_generator.h"

#include "hexparse.h"

#include <chrono>
#include <cstdio>

namespace kelv {

int UnitcastList::add(const char *macText, int authKey) {
    UnitcastEntry entry;
    entry.authKey = authKey;
    if (atoHexStr(macText, entry.mac.data(), static_cast<int>(entry.mac.size())) != 0)
        return -1;
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kCapacity)
        return -1;
    entries_.push_back(entry);
    return static_cast<int>(entries_.size());
}

void UnitcastList::reset() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::vector<UnitcastEntry> UnitcastList::snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<Frame> helloCycleFrames(const Mac &station, int broadcastKey, const std::vector<UnitcastEntry> &unitcast) {
    std::vector<Frame> frames;
    frames.reserve(unitcast.size() + 1);
    frames.push_back(buildHello(kBroadcastMac, station, broadcastKey));
    for (const UnitcastEntry &e : unitcast)
        frames.push_back(buildHello(e.mac, station, e.authKey));
    return frames;
}

void HelloGenerator::start(std::function<void(int)> cycle) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this, cycle = std::move(cycle)] { run(cycle); });
}

void HelloGenerator::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            return;
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HelloGenerator::run(const std::function<void(int)> &cycle) {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        cycle(authKey_);
        lock.lock();
        // Read anew each cycle; a pause shorter than a second would spin.
        const int seconds = interval_ < 1 ? 1 : interval_.load();
        wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopping_; });
    }
    std::printf("Hello generator thread terminated !!\n");
    std::fflush(stdout);
}

} // namespace kelv
