// The simulator as the wire sees it: requests in, replies out, faults and log.
#include "Simulator.h"

#include "ProtocolNames.h"
#include "Registers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelvsim;

namespace {

const MacAddress kStation{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const MacAddress kA{0x02, 0x00, 0x00, 0x00, 0x10, 0x01};
const MacAddress kB{0x02, 0x00, 0x00, 0x00, 0x10, 0x02};
const MacAddress kUnmanaged{0x02, 0x00, 0x5E, 0x00, 0x00, 0xFE};

const char *kProfile = R"(
[defaults]
chip_id = 0x2426
vendor_id = 0x4B454C56
[switch a]
mac = 02:00:00:00:10:01
controller = yes
uplink = 24 02:00:5E:00:00:FE 3
reg.0x0607 = 0x12
[switch b]
mac = 02:00:00:00:10:02
key = 0x7777
uplink = 0 a 5
uplink = 1 a 6
)";

// Whether a log result shows `mark`: a "+..." mark anywhere, a result word
// as the whole result or before its marks ("dropped" is not "request_dropped").
bool hasMark(const std::string &result, const std::string &mark) {
    if (mark[0] == '+')
        return result.find(mark) != std::string::npos;
    return result == mark || result.rfind(mark + "+", 0) == 0;
}

class SimulatorTest : public ::testing::Test {
protected:
    SimulatorTest()
        : sim(
              parseProfile(kProfile, "test"), [this](const Frame &f) { sent.push_back(f); }, 0) {}

    void request(const MacAddress &to, Operation op, std::uint16_t key, std::uint16_t reg = 0, std::uint32_t value = 0,
                 Millis now = 0) {
        sim.receive(buildRequest(to, kStation, op, key, reg, value), now);
    }
    std::vector<std::string> results() const {
        std::vector<std::string> out;
        for (const auto &r : sim.log())
            out.push_back(r.result);
        return out;
    }

    std::vector<Frame> sent;
    Simulator sim;
};

TEST_F(SimulatorTest, GetIsAnsweredAtOnceBySourceAndSetIsApplied) {
    request(kA, Operation::Get, kDefaultKey, 0x0607);
    request(kA, Operation::Set, kDefaultKey, 0x0607, 0xED);
    request(kA, Operation::Get, kDefaultKey, 0x0607);
    EXPECT_EQ(sent, (std::vector<Frame>{buildGetReply(kStation, kA, 0x0607, 0x12),
                                        buildGetReply(kStation, kA, 0x0607, 0xED)}));
    EXPECT_EQ(results(), (std::vector<std::string>{"answered", "applied", "answered"}));
}

TEST_F(SimulatorTest, WrongKeyOrForeignMacGetsNoAnswerAndChangesNothing) {
    request(kA, Operation::Set, 0x7777, 0x0607, 0);
    request(kA, Operation::Get, 0x7777, 0x0607);
    request(kA, Operation::Hello, 0x7777);
    request(kUnmanaged, Operation::Get, kDefaultKey, 0x0607);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(sim.find(kA)->read(0x0607, 0), 0x12u);
    EXPECT_EQ(results(), (std::vector<std::string>{"wrong_key", "wrong_key", "wrong_key", "no_switch"}));
}

TEST_F(SimulatorTest, HelloRepliesCarryEveryNeighbourOfTheSwitchesWhoseKeyMatches) {
    request(kBroadcastMac, Operation::Hello, kDefaultKey);
    ASSERT_EQ(sent, (std::vector<Frame>{buildHelloReply(kStation, kA, {24, kUnmanaged, 3}, 0x2426, 0x4B454C56)}));
    sent.clear();
    request(kB, Operation::Hello, 0x7777);
    EXPECT_EQ(sent, (std::vector<Frame>{buildHelloReply(kStation, kB, {0, kA, 5}, 0x2426, 0x4B454C56),
                                        buildHelloReply(kStation, kB, {1, kA, 6}, 0x2426, 0x4B454C56)}));
}

TEST(SimulatorHello, ASwitchWithoutNeighboursStillAnswers) {
    std::vector<Frame> sent;
    Simulator sim(
        parseProfile("[switch lone]\nmac = 02:00:00:00:10:07\n", "t"), [&](const Frame &f) { sent.push_back(f); }, 0);
    sim.receive(buildRequest(kBroadcastMac, kStation, Operation::Hello, kDefaultKey), 0);
    EXPECT_EQ(sent, (std::vector<Frame>{buildHelloReply(kStation, {2, 0, 0, 0, 0x10, 7}, Neighbour{}, 0, 0)}));
}

TEST_F(SimulatorTest, ARestartingSwitchIsSilentUntilItComesBack) {
    request(kA, Operation::Set, kDefaultKey, 0x0000, 0x0002, 0);
    request(kA, Operation::Get, kDefaultKey, 0x0006, 0, 1999);
    request(kA, Operation::Set, kDefaultKey, 0x0607, 0, 1999);
    EXPECT_TRUE(sent.empty());
    request(kA, Operation::Get, kDefaultKey, 0x0607, 0, 2000);
    EXPECT_EQ(sent, (std::vector<Frame>{buildGetReply(kStation, kA, 0x0607, 0x12)}));
    EXPECT_EQ(results(), (std::vector<std::string>{"applied", "restarting", "restarting", "answered"}));
}

// The simulator keeps its switches' earliest deadline between frames; work
// given by a set, or by whoever holds a switch, must still be due on time.
TEST_F(SimulatorTest, WorkGivenBySetOrByAHolderOfASwitchFallsDueOnTime) {
    EXPECT_EQ(sim.nextDeadline(), std::nullopt);
    request(kA, Operation::Set, kDefaultKey, 0x0006, bits::SaveRequest, 100);
    EXPECT_EQ(sim.nextDeadline(), Millis{2100});
    sim.advance(2100);
    EXPECT_EQ(sim.nextDeadline(), std::nullopt);

    sim.find(kB)->write(0x0000, bits::Restart, 3000);
    EXPECT_EQ(sim.nextDeadline(), Millis{5000});
    sim.advance(4999);
    EXPECT_TRUE(sim.find(kB)->restarting());
    sim.advance(5000);
    EXPECT_FALSE(sim.find(kB)->restarting());
    EXPECT_EQ(sim.nextDeadline(), std::nullopt);
}

TEST_F(SimulatorTest, BadRequestsAreLoggedAndIgnored) {
    Frame shortFrame = buildRequest(kA, kStation, Operation::Get, kDefaultKey, 0x0607);
    shortFrame.resize(59);
    Frame badOpcode = buildRequest(kA, kStation, Operation::Get, kDefaultKey, 0x0607);
    badOpcode[15] = 0x03;
    sim.receive(shortFrame, 0);
    sim.receive(badOpcode, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(results(), (std::vector<std::string>{"short", "bad_opcode"}));
    EXPECT_EQ(sim.log()[0].length, 59u);
}

TEST_F(SimulatorTest, LogKeepsEveryFieldInArrivalOrder) {
    request(kB, Operation::Set, 0x7777, 0x0209, 0xABCD, 5);
    request(kB, Operation::Get, 0xABCD, 0x0209, 0, 7);
    ASSERT_EQ(sim.log().size(), 2u);
    EXPECT_EQ(sim.log()[0], (RequestRecord{1, 5, kStation, kB, 0x02, 0x7777, 0x0209, 0xABCD, 60, "applied"}));
    EXPECT_EQ(sim.log()[1].sequence, 2u);
    EXPECT_EQ(sim.log()[1].result, "answered") << "the new key took effect";
}

// Faults, with certainties (0 or 100 %) so that the outcome is fixed.
struct FaultCase {
    const char *name;
    const char *value;
    std::size_t framesAtOnce;
    std::size_t framesAt3500;
    const char *result;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCase &c, std::ostream *out) { *out << c.name << '=' << c.value; }

class FaultTest : public SimulatorTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, ShapesTheReplyOfAGet) {
    const FaultCase &c = GetParam();
    applyFault(sim.find(kA)->faults, c.name, c.value);
    request(kA, Operation::Get, kDefaultKey, 0x0607);
    EXPECT_EQ(sent.size(), c.framesAtOnce);
    sim.advance(3499);
    EXPECT_EQ(sent.size(), c.framesAtOnce);
    sim.advance(3500);
    EXPECT_EQ(sent.size(), c.framesAt3500);
    EXPECT_EQ(sim.log().back().result, c.result);
    const Frame good = buildGetReply(kStation, kA, 0x0607, 0x12);
    if (!sent.empty()) {
        EXPECT_EQ(sent.back(), good);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Values(FaultCase{"drop", "100", 0, 0, "dropped"},
                                           FaultCase{"silent", "1", 0, 0, "silent"},
                                           FaultCase{"duplicate", "100", 2, 2, "answered+duplicate"},
                                           FaultCase{"delay", "3500", 0, 1, "answered"},
                                           FaultCase{"late", "100", 0, 1, "late"},
                                           FaultCase{"malformed", "100", 2, 2, "answered+malformed"}),
                         [](const auto &test) { return std::string(test.param.name); });

// A copy goes out at its time, or while the simulator is held up a little
// past it; held up longer, also between taking the time and sending, it is
// dropped, never sent as a copy long after its original. A reply held up
// that long still goes out.
TEST_F(SimulatorTest, ACopyHeldUpLongPastItsTimeIsDroppedAndItsOriginalStillGoesOut) {
    struct Case {
        Millis delay;
        Millis advanceTo;
        Millis heldUpAfter; // between taking the time and sending
        std::size_t frames;
    };
    constexpr Millis kCopyDue = 2;
    constexpr Millis kHeld = Simulator::kCopyHeldUpMs;
    Millis base = 0;
    Millis clockAt = 0;
    sim.setClock([&] { return clockAt; });
    for (const Case c : {Case{0, kCopyDue - 1, 0, 1}, Case{0, kCopyDue, 0, 2}, Case{0, kCopyDue + kHeld, 0, 2},
                         Case{0, kCopyDue + kHeld + 1, 0, 1}, Case{5, 40, 0, 1}, Case{0, kCopyDue, kHeld, 2},
                         Case{0, kCopyDue, kHeld + 1, 1}}) {
        sent.clear();
        auto &faults = sim.find(kA)->faults;
        applyFault(faults, "duplicate", "100");
        applyFault(faults, "copy_delay", std::to_string(kCopyDue).c_str());
        applyFault(faults, "delay", std::to_string(c.delay).c_str());
        clockAt = base;
        request(kA, Operation::Get, kDefaultKey, 0x0607, 0, base);
        clockAt = base + c.advanceTo + c.heldUpAfter;
        sim.advance(base + c.advanceTo);
        const auto label = testing::Message()
                           << "delay " << c.delay << ", advanced to " << c.advanceTo << ", held up " << c.heldUpAfter;
        EXPECT_EQ(sent.size(), c.frames) << label;
        base += 1000;
        clockAt = base;
        sim.advance(base); // nothing held back for later
        EXPECT_EQ(sent.size(), c.frames) << label;
    }
}

TEST_F(SimulatorTest, MalformedFramesCycleThroughEveryKindBeforeTheGoodReply) {
    applyFault(sim.find(kA)->faults, "malformed", "100");
    const Frame good = buildGetReply(kStation, kA, 0x0607, 0x12);
    for (int kind = 0; kind < kMalformationCount; ++kind)
        request(kA, Operation::Get, kDefaultKey, 0x0607);
    ASSERT_EQ(sent.size(), 2u * kMalformationCount);
    for (int kind = 0; kind < kMalformationCount; ++kind) {
        EXPECT_EQ(sent[2 * kind], malformedCopy(good, static_cast<Malformation>(kind)));
        EXPECT_EQ(sent[2 * kind + 1], good);
    }
}

TEST_F(SimulatorTest, AReseedReplaysTheSameFaults) {
    for (const char *name : fault::Shares)
        applyFault(sim.find(kA)->faults, name, "30");
    auto results = [&] {
        sim.reseedFaults(77);
        std::vector<std::string> seen;
        for (int i = 0; i < 40; ++i) {
            request(kA, Operation::Get, kDefaultKey, 0x0607);
            seen.push_back(sim.log().back().result);
        }
        return seen;
    };
    const std::vector<std::string> first = results();
    EXPECT_EQ(results(), first);
    for (const char *mark :
         {result::Dropped, result::Late, result::PlusDuplicate, result::PlusMalformed, result::RequestDropped})
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](const std::string &r) { return hasMark(r, mark); }))
            << mark;
}

TEST_F(SimulatorTest, ALostRequestIsNeitherAnsweredNorAppliedAndHellosStillGetThrough) {
    applyFault(sim.find(kA)->faults, fault::DropRequest, "100");
    request(kA, Operation::Get, kDefaultKey, 0x0607);
    request(kA, Operation::Set, kDefaultKey, 0x0607, 0xED);
    request(kA, Operation::Hello, kDefaultKey);
    ASSERT_EQ(sent.size(), 1u); // the hello reply
    EXPECT_EQ(sim.find(kA)->peek(0x0607), 0x12u);
    EXPECT_EQ(results(), (std::vector<std::string>{result::RequestDropped, result::RequestDropped, result::Answered}));
}

TEST_F(SimulatorTest, OneShotLossesStrikeTheNextFramesOnlyAndThenAreUsedUp) {
    struct Case {
        const char *name;
        std::vector<std::string> results; // of get, set, get, get with the fault at 2
        std::uint32_t held;               // 0x0607 afterwards
    };
    for (const Case &c :
         {Case{fault::DropNextReply, {result::Dropped, result::Applied, result::Dropped, result::Answered}, 0xED},
          Case{fault::DropNextRequest,
               {result::RequestDropped, result::RequestDropped, result::Answered, result::Answered},
               0x12}}) {
        SCOPED_TRACE(c.name);
        sim.clearLog();
        sim.find(kA)->poke(0x0607, 0x12);
        applyFault(sim.find(kA)->faults, c.name, "2");
        request(kA, Operation::Get, kDefaultKey, 0x0607);
        request(kA, Operation::Set, kDefaultKey, 0x0607, 0xED);
        request(kA, Operation::Get, kDefaultKey, 0x0607);
        request(kA, Operation::Get, kDefaultKey, 0x0607);
        EXPECT_EQ(results(), c.results);
        EXPECT_EQ(sim.find(kA)->peek(0x0607), c.held);
        EXPECT_EQ(sim.find(kB)->faults.dropNextReplies + sim.find(kB)->faults.dropNextRequests, 0u);
    }
}

TEST_F(SimulatorTest, DelayedRepliesKeepTheirOrderAndLateOnesOnlyHitGets) {
    applyFault(sim.find(kA)->faults, "delay", "10");
    request(kA, Operation::Get, kDefaultKey, 0x0607, 0, 0);
    request(kA, Operation::Get, kDefaultKey, 0x0006, 0, 0);
    EXPECT_EQ(sim.nextDeadline(), 10);
    sim.advance(10);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][18], 0x07);
    EXPECT_EQ(sent[1][18], 0x06);

    sent.clear();
    applyFault(sim.find(kA)->faults, "delay", "0");
    applyFault(sim.find(kA)->faults, "late", "100");
    request(kBroadcastMac, Operation::Hello, kDefaultKey);
    EXPECT_EQ(sent.size(), 1u);
}

} // namespace
