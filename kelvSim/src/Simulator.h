// The simulated network: answers request frames for every switch of the
// profile, applies faults to the replies, keeps the request log and holds
// back delayed replies until they are due. No I/O: frames come in through
// receive() and leave through the sink, time is passed in.
#pragma once

#include "FaultPlanner.h"
#include "Profile.h"
#include "RequestRecord.h"
#include "SimSwitch.h"

#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <queue>

namespace kelvsim {

class Simulator {
public:
    using FrameSink = std::function<void(const Frame &)>;
    static constexpr std::size_t kLogCapacity = 200000;
    // How long past its time a reply's copy may still go out. A simulator
    // held up longer (a loaded machine) drops it: sent later, it would be a
    // copy long after its original, which no switch of the profile sends and
    // readers rightly take for a reply of its own.
    static constexpr Millis kCopyHeldUpMs = 10;

    Simulator(const Profile &profile, FrameSink sink, Millis now);
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    void receive(std::span<const std::uint8_t> frame, Millis now);
    // Sends the replies that are due and lets the switches finish due work.
    void advance(Millis now);
    std::optional<Millis> nextDeadline() const;

    // Whoever holds a switch may give it work with a deadline.
    SimSwitch *find(const MacAddress &mac) {
        switchDeadlineKnown_ = false;
        return lookUp(mac);
    }
    std::deque<SimSwitch> &switches() {
        switchDeadlineKnown_ = false;
        return switches_;
    }
    SimSettings &settings() { return settings_; }
    // The clock a held-back copy is checked against just before it goes
    // out: the simulator may have been held up since the `now` it was given.
    void setClock(std::function<Millis()> clock) { clock_ = std::move(clock); }
    // Restarts the fault dice, so a test replays its faults from its own seed.
    void reseedFaults(std::uint32_t seed) { planner_ = FaultPlanner(seed); }

    const std::deque<RequestRecord> &log() const { return log_; }
    void clearLog() { log_.clear(); }

private:
    static constexpr Millis kNoLatest = std::numeric_limits<Millis>::max();
    struct Pending {
        Millis due;
        std::uint64_t order; // keeps replies with the same due time in sending order
        Frame frame;
        Millis latest; // a copy held up past this is not sent
        bool operator>(const Pending &other) const { return due != other.due ? due > other.due : order > other.order; }
    };

    SimSwitch *lookUp(const MacAddress &mac);
    std::optional<Millis> switchDeadline() const;
    std::string serve(SimSwitch &sw, const Request &request, Operation op, Millis now);
    void reply(const Frame &frame, const ReplyPlan &plan, Millis now);
    void flushDue(Millis now);
    void send(Frame frame, Millis due, Millis now, Millis latest = kNoLatest);
    void record(const Request &request, std::string result, Millis now);

    SimSettings settings_;
    std::deque<SimSwitch> switches_; // a deque keeps switch addresses stable
    std::map<MacAddress, SimSwitch *> byMac_;
    FrameSink sink_;
    std::function<Millis()> clock_;
    FaultPlanner planner_;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending_;
    std::uint64_t sendOrder_ = 0;
    // The earliest deadline of any switch, kept between frames: looking
    // through every switch after each frame would cost more than the frame.
    // Only a set or a holder of a switch can bring a deadline forward; a
    // deadline passed or dropped leaves the kept one early, which is safe.
    mutable std::optional<Millis> switchDeadline_;
    mutable bool switchDeadlineKnown_ = false;
    std::deque<RequestRecord> log_;
    std::uint64_t nextSequence_ = 1;
    Millis start_;
};

} // namespace kelvsim
