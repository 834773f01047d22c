#include "Simulator.h"

#include "ProtocolNames.h"

namespace kelvsim {

Simulator::Simulator(const Profile &profile, FrameSink sink, Millis now)
    : settings_(profile.settings), sink_(std::move(sink)), planner_(profile.seed), start_(now) {
    for (const auto &switchProfile : profile.switches) {
        switches_.emplace_back(switchProfile, settings_, now);
        byMac_[switchProfile.mac] = &switches_.back();
    }
}

SimSwitch *Simulator::lookUp(const MacAddress &mac) {
    const auto found = byMac_.find(mac);
    return found == byMac_.end() ? nullptr : found->second;
}

void Simulator::record(const Request &request, std::string result, Millis now) {
    if (log_.size() == kLogCapacity)
        log_.pop_front();
    log_.push_back({nextSequence_++, now - start_, request.source, request.destination, request.opcode, request.key,
                    request.reg, request.value, request.length, std::move(result)});
}

void Simulator::receive(std::span<const std::uint8_t> frame, Millis now) {
    const auto request = decodeRequest(frame);
    if (!request)
        return; // not a request of this protocol
    if (request->length < kFrameSize)
        return record(*request, result::Short, now);
    if (request->opcode > std::uint8_t(Operation::Set))
        return record(*request, result::BadOpcode, now);
    const auto op = static_cast<Operation>(request->opcode);

    if (op == Operation::Hello && request->destination == kBroadcastMac) {
        // One log line for the broadcast: answered when any switch answered.
        std::string outcome = result::NoSwitch;
        for (auto &sw : switches_) {
            const std::string served = serve(sw, *request, op, now);
            if (served == result::Answered || outcome == result::NoSwitch)
                outcome = served;
        }
        return record(*request, outcome, now);
    }
    SimSwitch *sw = lookUp(request->destination);
    record(*request, sw ? serve(*sw, *request, op, now) : result::NoSwitch, now);
}

std::string Simulator::serve(SimSwitch &sw, const Request &request, Operation op, Millis now) {
    // A lost request never reaches the switch: whatever it would have said or done.
    if (op != Operation::Hello && planner_.losesRequest(sw.faults))
        return result::RequestDropped;
    sw.advance(now);
    if (sw.restarting())
        return result::Restarting;
    if (request.key != sw.key())
        return result::WrongKey;
    if (sw.faults.silent)
        return result::Silent;
    switch (op) {
    case Operation::Hello: {
        // One reply per neighbour; a switch that knows none still answers, with
        // an empty neighbour.
        static const std::vector<Neighbour> kNoNeighbour{Neighbour{}};
        const auto &neighbours = sw.profile().neighbours.empty() ? kNoNeighbour : sw.profile().neighbours;
        bool dropped = false;
        for (const auto &neighbour : neighbours) {
            const auto plan = planner_.plan(sw.faults, op, settings_.lateMs);
            dropped |= plan.drop;
            if (!plan.drop)
                reply(buildHelloReply(request.source, sw.mac(), neighbour, sw.profile().chipId, sw.profile().vendorId),
                      plan, now);
        }
        return dropped ? result::Dropped : result::Answered;
    }
    case Operation::Get: {
        const auto plan = planner_.plan(sw.faults, op, settings_.lateMs);
        if (plan.drop)
            return result::Dropped;
        reply(buildGetReply(request.source, sw.mac(), request.reg, sw.read(request.reg, now)), plan, now);
        // The log names every fault done to the reply, so a test can tell that it met them.
        std::string outcome = plan.late ? result::Late : result::Answered;
        if (plan.copies > 1)
            outcome += result::PlusDuplicate;
        if (plan.decoy)
            outcome += result::PlusMalformed;
        return outcome;
    }
    case Operation::Set:
        sw.write(request.reg, request.value, now);
        switchDeadlineKnown_ = false;
        return result::Applied;
    }
    return result::BadOpcode;
}

void Simulator::reply(const Frame &frame, const ReplyPlan &plan, Millis now) {
    if (plan.decoy)
        send(malformedCopy(frame, *plan.decoy), now + plan.delayMs, now);
    const Millis due = now + plan.delayMs, copyDue = due + plan.copyDelayMs;
    for (int copy = 0; copy < plan.copies; ++copy)
        send(frame, copy == 0 ? due : copyDue, now, copy == 0 ? kNoLatest : copyDue + kCopyHeldUpMs);
}

void Simulator::send(Frame frame, Millis due, Millis now, Millis latest) {
    if (due > now)
        return pending_.push({due, sendOrder_++, std::move(frame), latest});
    flushDue(now); // replies that fell due earlier go first
    sink_(frame);
}

void Simulator::flushDue(Millis now) {
    while (!pending_.empty() && pending_.top().due <= now) {
        const Frame frame = pending_.top().frame;
        const Millis latest = pending_.top().latest;
        const bool onTime = latest == kNoLatest || (clock_ ? clock_() : now) <= latest;
        pending_.pop();
        if (onTime)
            sink_(frame);
    }
}

void Simulator::advance(Millis now) {
    flushDue(now);
    if (const auto due = switchDeadline(); !due || *due > now)
        return;
    for (auto &sw : switches_)
        sw.advance(now);
    switchDeadlineKnown_ = false;
}

std::optional<Millis> Simulator::switchDeadline() const {
    if (!switchDeadlineKnown_) {
        switchDeadline_.reset();
        for (const auto &sw : switches_)
            switchDeadline_ = earliest(switchDeadline_, sw.nextDeadline());
        switchDeadlineKnown_ = true;
    }
    return switchDeadline_;
}

std::optional<Millis> Simulator::nextDeadline() const {
    return earliest(switchDeadline(), pending_.empty() ? std::nullopt : std::optional<Millis>(pending_.top().due));
}

} // namespace kelvsim
