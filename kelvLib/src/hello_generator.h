// The hello generator: a thread that sends a hello cycle (one broadcast
// hello, then a unicast hello to every unitcast entry with its own key) and
// sleeps the hello interval, read anew each cycle.
#pragma once

#include "wire.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelv {

struct UnitcastEntry {
    Mac mac{};
    int authKey = 0;
    bool operator==(const UnitcastEntry &) const = default;
};

// Switches that also get a unicast hello. Changes and a cycle's reading never
// overlap: a cycle works on a copy taken under the lock.
class UnitcastList {
public:
    static constexpr std::size_t kCapacity = 40;
    // Returns the number of entries after the append, or -1 when the text is
    // not a MAC text or the list is full; nothing is added then.
    int add(const char *macText, int authKey);
    void reset();
    std::vector<UnitcastEntry> snapshot() const;

private:
    mutable std::mutex mutex_;
    std::vector<UnitcastEntry> entries_;
};

// The frames of one hello cycle, in sending order.
std::vector<Frame> helloCycleFrames(const Mac &station, int broadcastKey, const std::vector<UnitcastEntry> &unitcast);

class HelloGenerator {
public:
    static constexpr int kDefaultIntervalSeconds = 100;

    explicit HelloGenerator(int defaultKey) : authKey_(defaultKey) {}
    ~HelloGenerator() { stop(); }

    int setInterval(int seconds) { return interval_ = seconds; }
    int interval() const { return interval_; }
    int setAuthKey(int key) { return authKey_ = key; }
    int authKey() const { return authKey_; }
    UnitcastList &unitcast() { return unitcast_; }

    // Runs `cycle(authKey)` now and then after every pause until stop().
    void start(std::function<void(int)> cycle);
    void stop();

private:
    void run(const std::function<void(int)> &cycle);

    std::atomic<int> interval_{kDefaultIntervalSeconds};
    std::atomic<int> authKey_;
    UnitcastList unitcast_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kelv
