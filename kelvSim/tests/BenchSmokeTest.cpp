// Runs on the test bench (scripts/bench-run.sh, profile demo): raw frames on
// the bench adapter reach kelvSim, its replies come back, and the control
// client sees the same switch state and the requests in its log.
#include "PacketSocket.h"
#include "SimControl.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <set>

using namespace kelvsim;

namespace {

const MacAddress kStation{0x02, 0x00, 0x00, 0x00, 0x00, 0x01}; // near end, fixed by the bench
const MacAddress kCore{0x02, 0x00, 0x00, 0x00, 0x10, 0x01};
const MacAddress kAccess{0x02, 0x00, 0x00, 0x00, 0x10, 0x02};
constexpr std::uint16_t kKey = 0x1234;

class BenchSmoke : public ::testing::Test {
protected:
    static std::string adapter() {
        const char *name = std::getenv("KELV_BENCH_ADAPTER");
        return name ? name : "";
    }

    void SetUp() override {
        if (adapter().empty())
            GTEST_SKIP() << "not on a bench (run through scripts/bench-run.sh)";
        wire.emplace(adapter());
        control.emplace(SimControl::fromEnvironment());
        control->clearRequestLog();
    }

    std::optional<Frame> nextReply(int timeoutMs = 2000) {
        pollfd p{wire->fd(), POLLIN, 0};
        while (poll(&p, 1, timeoutMs) > 0) {
            const auto frame = wire->receive();
            if (!frame.empty())
                return Frame(frame.begin(), frame.end());
        }
        return std::nullopt;
    }

    std::optional<PacketSocket> wire;
    std::optional<SimControl> control;
};

TEST_F(BenchSmoke, GetIsAnsweredWithTheRegisterAndLogged) {
    control->pokeRegister(kCore, 0x0607, 0x00ED);
    wire->send(buildRequest(kCore, kStation, Operation::Get, kKey, 0x0607));

    const auto reply = nextReply();
    ASSERT_TRUE(reply) << "no reply from kelvSim";
    EXPECT_EQ(*reply, buildGetReply(kStation, kCore, 0x0607, 0x00ED));

    const auto log = control->requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].opcode, 0x01);
    EXPECT_EQ(log[0].source, kStation);
    EXPECT_EQ(log[0].destination, kCore);
    EXPECT_EQ(log[0].key, kKey);
    EXPECT_EQ(log[0].reg, 0x0607);
    EXPECT_EQ(log[0].length, 60u);
    EXPECT_EQ(log[0].result, "answered");
}

TEST_F(BenchSmoke, SetChangesTheRegisterAndWrongKeyChangesNothing) {
    wire->send(buildRequest(kAccess, kStation, Operation::Set, kKey, 0x0308, 0xFFFF));
    wire->send(buildRequest(kAccess, kStation, Operation::Set, kKey ^ 1, 0x0308, 0x0001));
    wire->send(buildRequest(kAccess, kStation, Operation::Get, kKey ^ 1, 0x0308));
    wire->send(buildRequest(kAccess, kStation, Operation::Get, kKey, 0x0308));

    const auto reply = nextReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, buildGetReply(kStation, kAccess, 0x0308, 0xFFFF));
    EXPECT_EQ(control->readRegister(kAccess, 0x0308), 0xFFFFu);

    std::vector<std::string> results;
    for (const auto &record : control->requestLog())
        results.push_back(record.result);
    EXPECT_EQ(results, (std::vector<std::string>{"applied", "wrong_key", "wrong_key", "answered"}));
}

TEST_F(BenchSmoke, BroadcastHelloIsAnsweredByEverySwitch) {
    wire->send(buildRequest(kBroadcastMac, kStation, Operation::Hello, kKey));
    std::set<MacAddress> repliers;
    while (const auto reply = nextReply(500)) {
        ASSERT_EQ(reply->size(), 60u);
        EXPECT_EQ((*reply)[15], 0x80);
        repliers.insert(MacAddress{(*reply)[6], (*reply)[7], (*reply)[8], (*reply)[9], (*reply)[10], (*reply)[11]});
    }
    std::set<MacAddress> expected;
    for (const auto &sw : control->switches())
        expected.insert(sw.mac);
    EXPECT_EQ(repliers, expected);
}

} // namespace
