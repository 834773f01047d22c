// Decides, per reply, what the configured faults do to it, and per get or
// set request whether it reaches the switch at all. The random
// choices come from a seeded generator so a run can be repeated.
#pragma once

#include "Settings.h"
#include "Wire.h"

#include <random>

namespace kelvsim {

// Frames a receiver must drop: wrong length, request bit, EtherType, opcode.
enum class Malformation { Length63, Length64, RequestBitClear, WrongEtherType, SetReplyOpcode };
inline constexpr int kMalformationCount = 5;

struct ReplyPlan {
    bool drop = false;
    int copies = 1;
    Millis delayMs = 0;
    Millis copyDelayMs = 0;            // between the reply and its copy
    bool late = false;                 // held back past the caller's time-out
    std::optional<Malformation> decoy; // sent just before the good reply(s)
};

class FaultPlanner {
public:
    explicit FaultPlanner(std::uint32_t seed) : random_(seed) {}

    // A one-shot fault that strikes is used up in `faults`.
    ReplyPlan plan(FaultSettings &faults, Operation op, Millis lateMs);
    // Whether a get or set request is lost before the switch sees it.
    bool losesRequest(FaultSettings &faults);

private:
    bool chance(unsigned percent);

    std::mt19937 random_;
    int nextMalformation_ = 0; // malformed frames cycle through every kind
};

// A copy of `reply` spoilt in the given way. A get reply also carries a
// different value, so a receiver that wrongly accepts it returns a wrong value.
Frame malformedCopy(const Frame &reply, Malformation how);

} // namespace kelvsim
