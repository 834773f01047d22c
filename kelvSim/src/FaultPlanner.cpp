#include "FaultPlanner.h"

namespace kelvsim {

bool FaultPlanner::chance(unsigned percent) {
    if (percent == 0)
        return false;
    if (percent >= 100)
        return true;
    return std::uniform_int_distribution<unsigned>(0, 99)(random_) < percent;
}

bool FaultPlanner::losesRequest(FaultSettings &faults) {
    if (faults.dropNextRequests > 0) {
        --faults.dropNextRequests;
        return true;
    }
    return chance(faults.requestDropPercent);
}

ReplyPlan FaultPlanner::plan(FaultSettings &faults, Operation op, Millis lateMs) {
    ReplyPlan plan;
    if (op == Operation::Get && faults.dropNextReplies > 0) {
        --faults.dropNextReplies;
        plan.drop = true;
        return plan;
    }
    if (faults.silent || chance(faults.dropPercent)) {
        plan.drop = true;
        return plan;
    }
    if (chance(faults.duplicatePercent)) {
        plan.copies = 2;
        plan.copyDelayMs = faults.copyDelayMs;
    }
    plan.delayMs = faults.delayMs;
    if (op == Operation::Get && chance(faults.latePercent)) {
        plan.late = true;
        plan.delayMs = std::max(plan.delayMs, lateMs);
    }
    if (chance(faults.malformedPercent)) {
        plan.decoy = static_cast<Malformation>(nextMalformation_);
        nextMalformation_ = (nextMalformation_ + 1) % kMalformationCount;
    }
    return plan;
}

Frame malformedCopy(const Frame &reply, Malformation how) {
    Frame frame = reply;
    if ((frame[15] & 0x03) == std::uint8_t(Operation::Get))
        for (std::size_t i = 20; i < 24; ++i)
            frame[i] ^= 0xA5;
    switch (how) {
    case Malformation::Length63: frame.resize(63, 0); break;
    case Malformation::Length64: frame.resize(64, 0); break;
    case Malformation::RequestBitClear: frame[15] &= static_cast<std::uint8_t>(~kReplyFlag); break;
    case Malformation::WrongEtherType: frame[13] = 0x98; break;
    case Malformation::SetReplyOpcode: frame[15] = 0x82; break;
    }
    return frame;
}

} // namespace kelvsim
