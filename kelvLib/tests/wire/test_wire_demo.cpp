// The library over a real wire against the simulated demo network:
// discovery, register round trips, faults, concurrency and the hello cycle.
#include "BenchEnvironment.h"
#include "ProtocolNames.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using kelvsim::MacAddress;
using kelvsim::SimControl;
using kelvtest::eventually;

namespace {

constexpr int kHelloInterval = 3;
namespace demo = kelvtest::demo;
namespace fault = kelvsim::fault;

struct Link {
    MacAddress down;
    int downPort;
    MacAddress up;
    int upPort;
    bool operator==(const Link &) const = default;
};

std::vector<MacAddress> switchMacs() {
    std::vector<MacAddress> macs;
    for (int i = 0; i < kelvtest::switchCount(); ++i) {
        MacAddress mac{};
        int chip = 0, vendor = 0, age = 0;
        switchDatabaseGetEntry(i, mac.data(), &chip, &vendor, &age);
        macs.push_back(mac);
    }
    return macs;
}

std::vector<Link> links() {
    std::vector<Link> result;
    for (int i = 0; i < kelvtest::linkCount(); ++i) {
        Link l{};
        int age = 0;
        linkDatabaseGetEntry(i, l.down.data(), &l.downPort, l.up.data(), &l.upPort, &age);
        result.push_back(l);
    }
    return result;
}

int ageOf(const MacAddress &wanted) {
    for (int i = 0; i < kelvtest::switchCount(); ++i) {
        MacAddress mac{};
        int chip = 0, vendor = 0, age = -1;
        switchDatabaseGetEntry(i, mac.data(), &chip, &vendor, &age);
        if (mac == wanted)
            return age;
    }
    return -1;
}

// After a read whose requests all went unanswered, the next read of the
// register may fail without asking (the late replies could still come
// within its time-out); a read after that one asks.
int readOnceTheLateRepliesAreOver(const MacAddress &mac, int reg, int *value) {
    for (int attempt = 0; attempt < 3; ++attempt)
        if (opGetSwitchRegister(mac.data(), demo::Key, reg, value) == 0)
            return 0;
    return -1;
}

class DemoNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        demo::clearFaults(sim);
        ASSERT_TRUE(eventually([] { return kelvtest::switchCount() == 3; })) << "demo switches not discovered";
        // Each test reads only its own requests; a long log would also be slow to fetch.
        sim.clearRequestLog();
    }
    SimControl sim = SimControl::fromEnvironment();
};

TEST_F(DemoNetwork, DiscoveryFillsBothDatabasesInKeyOrder) {
    EXPECT_EQ(switchMacs(), (std::vector<MacAddress>{demo::Core, demo::Access, demo::Edge}));
    int chip = 0, vendor = 0, age = -1;
    MacAddress mac{};
    EXPECT_GE(switchDatabaseGetEntry(0, mac.data(), &chip, &vendor, &age), 0);
    EXPECT_EQ(chip, 0x2426);
    EXPECT_EQ(vendor, 0x4B454C56);
    EXPECT_LE(age, kHelloInterval + 1);

    ASSERT_TRUE(eventually([] { return kelvtest::linkCount() == 3; }));
    // Sorted by uplink address, then uplink port.
    EXPECT_EQ(links(), (std::vector<Link>{{demo::Access, 23, demo::Core, 5},
                                          {demo::Edge, 0, demo::Access, 10},
                                          {demo::Core, 24, demo::Unmanaged, 3}}));
}

TEST_F(DemoNetwork, SilentSwitchKeepsItsRecordAndItsAgeGrows) {
    sim.setFault(demo::Edge, fault::Silent, "1");
    std::this_thread::sleep_for(2500ms);
    packetConstructorHello(demo::Key);
    ASSERT_TRUE(eventually([] { return ageOf(demo::Core) == 0; }));
    EXPECT_EQ(kelvtest::switchCount(), 3);
    EXPECT_GE(ageOf(demo::Edge), 2);
    sim.setFault(demo::Edge, fault::Silent, "0");
    packetConstructorHello(demo::Key);
    EXPECT_TRUE(eventually([] { return ageOf(demo::Edge) == 0; })) << "an answering switch is fresh again";
}

TEST_F(DemoNetwork, GetAndSetRoundTrips) {
    int value = -1;
    ASSERT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0206, &value), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(value), sim.readRegister(demo::Core, 0x0206));

    for (std::uint32_t v : {0x00000000u, 0x0000ABCDu, 0xDEADBEEFu}) {
        EXPECT_EQ(opSetSwitchRegister(demo::Access.data(), demo::Key, 0x0307, static_cast<int>(v)), 0);
        ASSERT_TRUE(eventually([&] { return sim.readRegister(demo::Access, 0x0307) == v; })) << std::hex << v;
        ASSERT_EQ(opGetSwitchRegister(demo::Access.data(), demo::Key, 0x0307, &value), 0);
        EXPECT_EQ(static_cast<std::uint32_t>(value), v);
    }
}

TEST_F(DemoNetwork, WrongKeyTimesOutAfterAboutThreeSecondsAndWritesNothing) {
    const std::uint32_t before = sim.readRegister(demo::Core, 0x0307);
    opSetSwitchRegister(demo::Core.data(), demo::Key ^ 0x0F0F, 0x0307, static_cast<int>(before + 1));
    int value = 4711;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key ^ 0x0F0F, 0x0206, &value), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2900ms);
    EXPECT_EQ(value, 4711);
    EXPECT_EQ(sim.readRegister(demo::Core, 0x0307), before);
}

TEST_F(DemoNetwork, LateReplyIsNeverTakenAsTheAnswerOfTheNextRead) {
    sim.pokeRegister(demo::Core, 0x0310, 0x1111);
    sim.pokeRegister(demo::Core, 0x0311, 0x2222);
    sim.setFault(demo::Core, fault::Late, "100");
    int value = -1;
    EXPECT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0310, &value), -1);
    EXPECT_EQ(value, -1);
    sim.setFault(demo::Core, fault::Late, "0");
    // The late reply for 0x0310 arrives while these reads wait.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0311, &value), 0);
        EXPECT_EQ(value, 0x2222);
    }
    sim.pokeRegister(demo::Core, 0x0310, 0x3333);
    ASSERT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0310, &value), 0);
    EXPECT_EQ(value, 0x3333);
}

TEST_F(DemoNetwork, ALateReplyDoesNotAnswerTheNextReadOfItsRegisterWhoseOwnReplyIsLost) {
    sim.pokeRegister(demo::Core, 0x0312, 0x1111);
    sim.setFault(demo::Core, fault::Late, "100");
    int value = -1;
    EXPECT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0312, &value), -1);
    sim.setFault(demo::Core, fault::Late, "0");
    sim.setFault(demo::Core, fault::Drop, "100");
    sim.pokeRegister(demo::Core, 0x0312, 0x2222);
    // The late 0x1111 comes while this read waits; the switch holds 0x2222.
    EXPECT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0312, &value), -1);
    EXPECT_EQ(value, -1);
    sim.setFault(demo::Core, fault::Drop, "0");
    ASSERT_EQ(readOnceTheLateRepliesAreOver(demo::Core, 0x0312, &value), 0);
    EXPECT_EQ(value, 0x2222);
}

std::vector<kelvsim::RequestRecord> getsOf(SimControl &sim, const MacAddress &mac, std::uint16_t reg) {
    std::vector<kelvsim::RequestRecord> gets;
    for (const auto &r : sim.requestLog())
        if (r.opcode == kelvsim::opcode::Get && r.destination == mac && r.reg == reg)
            gets.push_back(r);
    return gets;
}

// Reads `reg` of `mac` while `fault` is on for its first request only: the
// fault is cleared 30 ms after the read began, before its first resend.
int readWhileFaultClears(SimControl &sim, const MacAddress &mac, int reg, const char *fault) {
    sim.setFault(mac, fault, "100");
    int value = -1;
    std::thread reader([&] { EXPECT_EQ(opGetSwitchRegister(mac.data(), demo::Key, reg, &value), 0); });
    std::this_thread::sleep_for(30ms);
    sim.setFault(mac, fault, "0");
    reader.join();
    return value;
}

// A read that gets no answer asks again with growing pauses, all inside its
// one time-out.
TEST_F(DemoNetwork, AReadWithoutAnswerAsksFiveTimesWithinItsTimeOutAndFails) {
    sim.setFault(demo::Core, fault::Drop, "100");
    int value = 4711;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0313, &value), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2900ms);
    EXPECT_EQ(value, 4711);
    std::this_thread::sleep_for(300ms); // a resend after the end would be logged by now
    const auto gets = getsOf(sim, demo::Core, 0x0313);
    ASSERT_EQ(gets.size(), 5u) << "the first request and four resends, none after the read ended";
    std::vector<std::int64_t> pauses;
    for (std::size_t i = 1; i < gets.size(); ++i)
        pauses.push_back(gets[i].timeMs - gets[i - 1].timeMs);
    for (std::size_t i = 1; i < pauses.size(); ++i)
        EXPECT_GT(pauses[i], pauses[i - 1]) << "back-off";
    EXPECT_LT(gets.back().timeMs - gets.front().timeMs, 2000);
}

TEST_F(DemoNetwork, AReadWhoseFirstReplyIsLostGetsTheAnswerToItsResend) {
    sim.pokeRegister(demo::Core, 0x0314, 0x5A5A);
    EXPECT_EQ(readWhileFaultClears(sim, demo::Core, 0x0314, fault::Drop), 0x5A5A);
    EXPECT_GE(getsOf(sim, demo::Core, 0x0314).size(), 2u);
}

// The first request's late reply comes long after its resend answered the
// read: it must not answer a later read of the register with the old value.
TEST_F(DemoNetwork, TheLateReplyOfAResentReadNeverAnswersALaterRead) {
    sim.pokeRegister(demo::Core, 0x0315, 0x1111);
    ASSERT_EQ(readWhileFaultClears(sim, demo::Core, 0x0315, fault::Late), 0x1111);

    // The register changes on the switch; the next read's own replies are lost
    // while the late 0x1111 comes.
    sim.pokeRegister(demo::Core, 0x0315, 0x2222);
    sim.setFault(demo::Core, fault::Drop, "100");
    int value = -1;
    const int result = opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0315, &value);
    EXPECT_NE(value, 0x1111) << "the late reply answered a read after the change";
    if (result == 0) {
        EXPECT_EQ(value, 0x2222);
    }
    sim.setFault(demo::Core, fault::Drop, "0");
    ASSERT_EQ(readOnceTheLateRepliesAreOver(demo::Core, 0x0315, &value), 0);
    EXPECT_EQ(value, 0x2222);

    // The same after a write of the register: the old value's echo is fenced.
    ASSERT_EQ(readWhileFaultClears(sim, demo::Core, 0x0315, fault::Late), 0x2222);
    opSetSwitchRegister(demo::Core.data(), demo::Key, 0x0315, 0x3333);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0315, &value), 0);
        EXPECT_EQ(value, 0x3333) << "read " << i;
        std::this_thread::sleep_for(400ms); // across the late reply's arrival
    }
}

TEST_F(DemoNetwork, DuplicatedRepliesAndMalformedFramesChangeNothing) {
    sim.setFaultAll(fault::Duplicate, "100");
    sim.setFaultAll(fault::Malformed, "100");
    const auto before = links();
    for (int i = 0; i < 3; ++i)
        packetConstructorHello(demo::Key);
    sim.pokeRegister(demo::Edge, 0x0312, 0xCAFE);
    for (int i = 0; i < 20; ++i) {
        int value = -1;
        ASSERT_EQ(opGetSwitchRegister(demo::Edge.data(), demo::Key, 0x0312, &value), 0);
        EXPECT_EQ(value, 0xCAFE);
    }
    EXPECT_EQ(switchMacs(), (std::vector<MacAddress>{demo::Core, demo::Access, demo::Edge}));
    EXPECT_EQ(links(), before);
}

// Every reply goes twice while the register changes on the switch before
// each read (another administrator, the switch itself): a copy of an earlier
// reply, taken by the receive path before or after the next request went
// out, must never answer that request with the old value.
struct CopyPlan {
    const char *name;
    const char *copyDelayMs; // how long the copy follows its original
    const char *lostRequests;
    int reads;
};

class CopiedReplies : public DemoNetwork, public ::testing::WithParamInterface<CopyPlan> {};

TEST_P(CopiedReplies, NeverAnswerALaterReadWithTheOldValue) {
    const CopyPlan &plan = GetParam();
    sim.command("seed 34");
    sim.setFault(demo::Core, kelvsim::fault::Duplicate, "100");
    sim.setFault(demo::Core, kelvsim::fault::CopyDelay, plan.copyDelayMs);
    sim.setFault(demo::Core, kelvsim::fault::DropRequest, plan.lostRequests);
    constexpr std::uint16_t kReg = 0x0316;
    int old = 0, failed = 0;
    for (int i = 1; i <= plan.reads; ++i) {
        sim.pokeRegister(demo::Core, kReg, static_cast<std::uint32_t>(i));
        int value = -1;
        if (opGetSwitchRegister(demo::Core.data(), demo::Key, kReg, &value) != 0)
            ++failed;
        else if (value != i)
            ++old;
    }
    sim.setFault(demo::Core, kelvsim::fault::CopyDelay, "0");
    EXPECT_EQ(old, 0) << "reads answered with a value from before the change";
    EXPECT_EQ(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Plans, CopiedReplies,
                         ::testing::Values(CopyPlan{"BackToBack", "0", "0", 5000},
                                           CopyPlan{"CopyTwoMsLater", "2", "0", 5000},
                                           // A lost request leaves an echo the next read must not take.
                                           CopyPlan{"CopyOneMsLaterAndLostRequests", "1", "2", 300}),
                         [](const ::testing::TestParamInfo<CopyPlan> &p) { return std::string(p.param.name); });

// Reading a register whose replies all come too late, again and again: the
// late replies of an earlier read are never taken, and each read asks the
// switch, a bounded number of times, and costs its own time-out, not the
// earlier read's late window too.
TEST_F(DemoNetwork, ReadingASilentRegisterAgainNeverTakesALateReply) {
    sim.pokeRegister(demo::Core, 0x0317, 0x1111);
    sim.setFault(demo::Core, kelvsim::fault::Late, "100"); // every reply after the time-out
    int value = -1;
    for (int read = 0; read < 3; ++read) {
        if (read == 1)
            sim.pokeRegister(demo::Core, 0x0317, 0x2222); // the late replies carry 0x1111
        sim.clearRequestLog();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, 0x0317, &value), -1) << "read " << read;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 2900ms) << "read " << read;
        EXPECT_LT(took, 4500ms) << "read " << read << ": one time-out, not a wait for the late window first";
        const std::size_t asked = getsOf(sim, demo::Core, 0x0317).size();
        EXPECT_GT(asked, 0u) << "read " << read << " never asked the switch";
        // A few requests at each of its five times of asking, and at most
        // one a copy window (20 ms) however many late replies come.
        EXPECT_LE(asked, 5u * 8u + 3000u / 20u) << "read " << read;
        EXPECT_EQ(value, -1) << "read " << read << " took a late reply";
    }
    sim.setFault(demo::Core, kelvsim::fault::Late, "0");
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(readOnceTheLateRepliesAreOver(demo::Core, 0x0317, &value), 0);
    EXPECT_EQ(value, 0x2222);
}

// A read tried again after one that got no answer reaches the switch at once
// (a key read back, a write confirmed), and neither it nor the reads after
// it take the late replies of the first one while they come in.
TEST_F(DemoNetwork, AReadAfterATimeOutAsksAtOnceAndNeverTakesItsLateReplies) {
    constexpr int kReg = 0x0318;
    sim.pokeRegister(demo::Core, kReg, 0x1111);
    sim.setFault(demo::Core, kelvsim::fault::Late, "100");
    int value = -1;
    ASSERT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, kReg, &value), -1);
    sim.setFault(demo::Core, kelvsim::fault::Late, "0"); // its late replies, with 0x1111, are still to come
    sim.pokeRegister(demo::Core, kReg, 0x2222);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(opGetSwitchRegister(demo::Core.data(), demo::Key, kReg, &value), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << "held back until the late replies came";
    EXPECT_EQ(value, 0x2222);
    // Back to back, as hard as a caller can poll one register, across the
    // last late reply (about 2 s from here): it lands among hundreds of
    // replies of 0x2222 within one copy window.
    int reads = 0, old = 0, failed = 0;
    for (const auto end = start + 3s; std::chrono::steady_clock::now() < end && reads < 200000; ++reads) {
        if (opGetSwitchRegister(demo::Core.data(), demo::Key, kReg, &value) != 0)
            ++failed;
        else if (value != 0x2222)
            ++old;
    }
    EXPECT_EQ(old, 0) << "of " << reads << " reads while the late replies came";
    EXPECT_EQ(failed, 0);
}

TEST_F(DemoNetwork, ConcurrentReadersEachGetTheirOwnValues) {
    const std::vector<MacAddress> targets{demo::Core, demo::Access, demo::Edge};
    for (std::size_t t = 0; t < targets.size(); ++t)
        for (int r = 0; r < 8; ++r)
            sim.pokeRegister(targets[t], static_cast<std::uint16_t>(0x0320 + t * 8 + r),
                             static_cast<std::uint32_t>(t << 16 | r));

    std::atomic<int> wrong{0}, failed{0}, reads{0};
    const auto end = std::chrono::steady_clock::now() + 3s;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; std::chrono::steady_clock::now() < end; r = (r + 1) % 8) {
                int value = -1;
                if (opGetSwitchRegister(targets[t].data(), demo::Key, static_cast<int>(0x0320 + t * 8 + r), &value) !=
                    0)
                    ++failed;
                else if (value != static_cast<int>(t << 16 | r))
                    ++wrong;
                ++reads;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_GT(reads, 30);
}

std::vector<kelvsim::RequestRecord> hellosSince(SimControl &sim, std::uint64_t after) {
    std::vector<kelvsim::RequestRecord> hellos;
    for (const auto &r : sim.requestLog(after))
        if (r.opcode == kelvsim::opcode::Hello)
            hellos.push_back(r);
    return hellos;
}

TEST_F(DemoNetwork, HelloCycleSendsBroadcastThenUnitcastEntriesWithTheirKeys) {
    resetUnitcast();
    ASSERT_EQ(addUnitcast("02:00:00:00:10:03", 0x3333), 1);
    ASSERT_EQ(addUnitcast("02:00:00:00:10:01", 0x1111), 2);
    ASSERT_EQ(addUnitcast("02:00:00:00:10:02", 0x2222), 3);
    const std::uint64_t mark = 0; // the log was cleared
    packetConstructorHello(0x0BEE);
    std::vector<kelvsim::RequestRecord> hellos;
    ASSERT_TRUE(eventually([&] {
        hellos = hellosSince(sim, mark);
        return hellos.size() >= 4;
    }));
    resetUnitcast();
    // The generator may have sent a cycle of its own in between: find ours.
    std::size_t first = 0;
    while (first < hellos.size() && hellos[first].key != 0x0BEE)
        ++first;
    ASSERT_LE(first + 4, hellos.size());
    EXPECT_EQ(hellos[first].destination, kelvsim::kBroadcastMac);
    const std::vector<std::pair<MacAddress, int>> unitcast{
        {demo::Edge, 0x3333}, {demo::Core, 0x1111}, {demo::Access, 0x2222}};
    for (std::size_t i = 0; i < unitcast.size(); ++i) {
        EXPECT_EQ(hellos[first + 1 + i].destination, unitcast[i].first) << i;
        EXPECT_EQ(hellos[first + 1 + i].key, unitcast[i].second) << i;
    }
}

// Times of the generator's broadcast hellos after `after`.
std::vector<std::int64_t> broadcastTimes(SimControl &sim, std::uint64_t after, int key) {
    std::vector<std::int64_t> times;
    for (const auto &r : hellosSince(sim, after))
        if (r.destination == kelvsim::kBroadcastMac && r.key == key)
            times.push_back(r.timeMs);
    return times;
}

TEST_F(DemoNetwork, NewHelloIntervalTakesEffectWhenTheCurrentPauseEnds) {
    constexpr int kGeneratorKey = 0x0ABC;
    helloGeneratorSetAuthKey(kGeneratorKey); // tells the generator's hellos from any earlier ones
    // Change the interval during a pause of kHelloInterval seconds.
    std::vector<std::int64_t> times;
    ASSERT_TRUE(eventually([&] { return !(times = broadcastTimes(sim, 0, kGeneratorKey)).empty(); }, 8s));
    helloGeneratorSetHelloInterval(1);
    const auto twoShortGaps = [&] {
        times = broadcastTimes(sim, 0, kGeneratorKey);
        const std::size_t n = times.size();
        return n >= 4 && times[n - 1] - times[n - 2] < 2000 && times[n - 2] - times[n - 3] < 2000;
    };
    const bool settled = eventually(twoShortGaps, 15s);
    helloGeneratorSetHelloInterval(kHelloInterval);
    helloGeneratorSetAuthKey(KELV_DEFAULT_AUTH_KEY);

    std::string gaps;
    for (std::size_t i = 1; i < times.size(); ++i)
        gaps += std::to_string(times[i] - times[i - 1]) + " ";
    SCOPED_TRACE("gaps between generator hellos (ms): " + gaps);
    ASSERT_TRUE(settled) << "the new interval never came into force";
    // Full pauses of the old interval, then only pauses of the new one.
    int fullPauses = 0;
    bool newIntervalSeen = false;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const std::int64_t gap = times[i] - times[i - 1];
        if (gap >= kHelloInterval * 1000 - 200) {
            EXPECT_FALSE(newIntervalSeen) << "an old pause after the new interval";
            ++fullPauses;
        } else {
            EXPECT_GE(gap, 800);
            EXPECT_LT(gap, 2000);
            newIntervalSeen = true;
        }
    }
    EXPECT_GE(fullPauses, 1) << "the running pause was cut short";
}

TEST(DemoAdapter, SecondSetAdapterIsRefused) {
    EXPECT_EQ(setAdapter(kelvtest::benchAdapterIndex()), -1);
    EXPECT_EQ(isDriveInit(), 1);
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(kHelloInterval));
    return RUN_ALL_TESTS();
}
