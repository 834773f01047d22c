// The control protocol, run against an engine without a socket.
#include "ControlCommands.h"

#include <gtest/gtest.h>

using namespace kelvsim;

namespace {

class ControlTest : public ::testing::Test {
protected:
    ControlTest()
        : sim(
              parseProfile("[switch a]\nmac = 02:00:00:00:10:01\ncontroller = yes\nreg.0x0607 = 0x12\n", "t"),
              [](const Frame &) {}, 0) {}

    std::string run(const std::string &line, Millis now = 0) { return executeControl(sim, line, now); }

    Simulator sim;
};

TEST_F(ControlTest, ReadWriteAndPokeReachTheSwitch) {
    EXPECT_EQ(run("read 02:00:00:00:10:01 0x0607"), "ok 0x12\n.\n");
    EXPECT_EQ(run("poke 02:00:00:00:10:01 0x0006 0x0"), "ok\n.\n");
    EXPECT_EQ(run("read 02:00:00:00:10:01 6"), "ok 0x0\n.\n") << "poke bypasses the controller bit";
    EXPECT_EQ(run("write 02:00:00:00:10:01 0x0006 0x4"), "ok\n.\n");
    EXPECT_EQ(run("read 02:00:00:00:10:01 6", 1999), "ok 0x6\n.\n");
    EXPECT_EQ(run("read 02:00:00:00:10:01 6", 2000), "ok 0x2\n.\n");
    EXPECT_EQ(run("restart 02:00:00:00:10:01"), "ok restarting=0 restarts=0 saved=1\n.\n");
}

TEST_F(ControlTest, RestartNowRestartsTheSwitchAsItsResetControlRegisterDoes) {
    const std::string mac = "02:00:00:00:10:01";
    EXPECT_EQ(run("write " + mac + " 0x0006 0x1"), "ok\n.\n"); // a reset the program acknowledged
    EXPECT_EQ(run("restart " + mac + " now", 10), "ok restarting=1 restarts=1 saved=0\n.\n");
    EXPECT_EQ(run("restart " + mac, 2009), "ok restarting=1 restarts=1 saved=0\n.\n");
    EXPECT_EQ(run("restart " + mac, 2010), "ok restarting=0 restarts=1 saved=0\n.\n");
    EXPECT_EQ(run("read " + mac + " 0x0006", 2010), "ok 0x2\n.\n") << "the acknowledge bit is clear again";
    EXPECT_EQ(run("read " + mac + " 0x0607", 2010), "ok 0x12\n.\n") << "back with the factory values";
    EXPECT_EQ(run("restart " + mac + " later").rfind("error use 'restart MAC' or 'restart MAC now'", 0), 0u);
}

TEST_F(ControlTest, MistakesGetAnErrorLineThatNamesThem) {
    struct Case {
        const char *line;
        const char *reply;
    };
    for (const Case &c : {Case{"", "error empty command"}, Case{"frobnicate", "error unknown command 'frobnicate'"},
                          Case{"read 02:00:00:00:10:09 1", "error no simulated switch 02:00:00:00:10:09"},
                          Case{"read 02:00:00:00:10", "error bad MAC address"},
                          Case{"read 02:00:00:00:10:01 0x10000", "error bad number '0x10000'"},
                          Case{"write 02:00:00:00:10:01 1", "error 'write' needs more arguments"},
                          Case{"fault all drop lots", "error fault 'drop': bad value 'lots'"},
                          Case{"setting save_ms soon", "error setting 'save_ms': bad value 'soon'"}}) {
        EXPECT_EQ(run(c.line).rfind(c.reply, 0), 0u) << c.line << " -> " << run(c.line);
    }
}

TEST_F(ControlTest, FaultsAndSettingsChangeAtRunTime) {
    EXPECT_EQ(run("fault all drop 30"), "ok\n.\n");
    EXPECT_EQ(run("seed 42"), "ok\n.\n");
    EXPECT_EQ(run("seed many"), "error bad number 'many'\n.\n");
    EXPECT_EQ(run("fault 02:00:00:00:10:01 silent 1"), "ok\n.\n");
    EXPECT_EQ(run("fault 02:00:00:00:10:01 drop_request 7"), "ok\n.\n");
    EXPECT_EQ(run("fault all drop_next_reply 2"), "ok\n.\n");
    EXPECT_EQ(run("fault all drop_request 101"), "error fault 'drop_request': bad value '101'\n.\n");
    EXPECT_EQ(run("fault 02:00:00:00:10:01"), "ok drop=30 duplicate=0 late=0 malformed=0 delay=0 copy_delay=0 silent=1 "
                                              "drop_request=7 drop_next_reply=2 drop_next_request=0\n.\n");
    EXPECT_EQ(run("setting mac_ack_ms never"), "ok\n.\n");
    EXPECT_FALSE(sim.settings().macAckMs);
}

TEST_F(ControlTest, LogLinesParseBackIntoTheRecords) {
    sim.receive(buildRequest(sim.switches()[0].mac(), {2, 0, 0, 0, 0, 1}, Operation::Set, 0x1234, 0x0408, 0x0A0B), 3);
    sim.receive(buildRequest(kBroadcastMac, {2, 0, 0, 0, 0, 1}, Operation::Hello, 0x1234), 4);
    const std::string reply = run("log since 1");
    EXPECT_EQ(reply.rfind("ok 1\n", 0), 0u) << reply;
    for (const auto &record : sim.log())
        EXPECT_EQ(parseRecord(formatRecord(record)), record);
    EXPECT_FALSE(parseRecord("seq=1 ms=2"));
    EXPECT_EQ(run("log clear"), "ok\n.\n");
    EXPECT_EQ(run("log"), "ok 0\n.\n");
}

TEST_F(ControlTest, ProgrammedMacShowsTheBytesTaken) {
    const auto &mac = sim.switches()[0].mac();
    for (std::uint32_t i = 0; i < 3; ++i)
        sim.find(mac)->write(0x0408, (0x10 + i) << 8 | 0x8 | i, 0);
    EXPECT_EQ(run("mac 02:00:00:00:10:01"), "ok programmed=none bytes=0,1,2\n.\n");
    for (std::uint32_t i = 3; i < 6; ++i)
        sim.find(mac)->write(0x0408, (0x10 + i) << 8 | 0x8 | i, 0);
    EXPECT_EQ(run("mac 02:00:00:00:10:01"), "ok programmed=10:11:12:13:14:15 bytes=0,1,2,3,4,5\n.\n");
}

} // namespace
