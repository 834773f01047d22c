// The exporter's reading of a switch on the fake library: what one poll
// reads (the whole ordered log, never a write), 64-bit totals across a
// wrap and a kind change, a silent switch, the poller's snapshots, and
// what /probe and /sd make of them.
#include "ExporterPages.h"
#include "ReadOnlyLibrary.h"
#include "SwitchPoller.h"
#include "SwitchReading.h"

#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

const MacAddress kCore = testMac("02:00:00:00:10:01");
const MacAddress kEdge = testMac("02:00:00:00:10:03");

QString hex4(int value) { return QString::asprintf("0x%04X", unsigned(value)); }

// A 24-port switch (port map 0) counting bytes, bytes and drops; port 1
// linked at 100 Mbit/s full duplex with flow control, port 2 at 10 half.
struct ReadingTest : ::testing::Test {
    ProgramStateGuard state;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary}; // a poll reads through the program's library
    FakeClock clock{&network};
    FakeSwitch &sw = network.add(kCore);

    ReadingTest() {
        sw.setReg(0x0206, 0x20);
        for (int k = 0; k < 12; ++k)
            sw.setReg(0x0700 + k, 0x0410);
        sw.setReg(0x070D, int(0xFFFFFF00)); // port 1 received bytes, about to wrap
        sw.setReg(0x0727, 5000);
        sw.setReg(0x0619, 0x0035 | 0x10 << 8); // port 1: 100M full, link, flow; port 2: 10M half, link
        sw.setReg(0x0006, 0x0002);
    }

    std::optional<std::uint64_t> total(const PollOutcome &outcome, const std::string &port,
                                       kelvmetrics::CounterKind kind) {
        for (const auto &counter : outcome.readings.counters)
            if (counter.port == port && counter.kind == kind)
                return counter.total;
        return std::nullopt;
    }
};

// What a poll reads after the layout: the counter kinds, the counters of
// every port, the port status and the system register.
QStringList pollLog(const FakeSwitch &sw) {
    QStringList log;
    for (int k = 0; k < 12; ++k)
        log << "read " + hex4(0x0700 + k) + " -> " + hex4(sw.reg(0x0700 + k));
    for (int c = 0; c < 24; ++c)
        for (int base : {0x070D, 0x0727, 0x0741})
            log << "read " + hex4(base + c) + " -> " + hex4(sw.reg(base + c));
    for (int k = 0; k < 12; ++k)
        log << "read " + hex4(0x0619 + k) + " -> " + hex4(sw.reg(0x0619 + k));
    log << "read 0x0006 -> 0x0002";
    return log;
}

} // namespace

TEST_F(ReadingTest, APollReadsOnlyAndCarriesACounterAcrossItsWrap) {
    SwitchReading reading({kCore, 0x1234});
    const PollOutcome first = reading.poll(clock);
    EXPECT_TRUE(first.complete);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(network.log(), QStringList{"read 0x0206 -> 0x0020"} + pollLog(sw));
    EXPECT_EQ(total(first, "1", kelvmetrics::CounterKind::ReceivedBytes), 0xFFFFFF00u);
    EXPECT_EQ(total(first, "1", kelvmetrics::CounterKind::TransmittedBytes), 5000u);
    EXPECT_EQ(total(first, "24", kelvmetrics::CounterKind::DroppedPackets), 0u);
    EXPECT_EQ(first.readings.counters.size(), 24u * 3);

    ASSERT_EQ(first.readings.ports.size(), 24u);
    const kelvmetrics::PortState &port1 = first.readings.ports[0], &port2 = first.readings.ports[1];
    EXPECT_EQ(std::tuple(port1.port, port1.linkUp, port1.speedBitsPerSecond, port1.fullDuplex, port1.flowControl),
              std::tuple(std::string("1"), true, std::optional<std::uint64_t>(100'000'000), true, true));
    EXPECT_EQ(std::tuple(port2.port, port2.linkUp, port2.speedBitsPerSecond, port2.fullDuplex, port2.flowControl),
              std::tuple(std::string("2"), true, std::optional<std::uint64_t>(10'000'000), false, false));
    EXPECT_FALSE(first.readings.ports[2].linkUp);
    ASSERT_TRUE(first.readings.info);
    EXPECT_EQ(first.readings.info->systemRegister, 0x0002);
    EXPECT_FALSE(first.readings.info->reset) << "a switch with a controller has no reset to report";

    // The counter wraps past 2^32 between two polls: the total goes on.
    network.clearLog();
    sw.setReg(0x070D, 0x100);
    sw.setReg(0x0006, 0x0000); // restarted, no controller, nobody acknowledged it
    const PollOutcome second = reading.poll(clock);
    EXPECT_EQ(network.log(), pollLog(sw).replaceInStrings("0x0006 -> 0x0002", "0x0006 -> 0x0000"))
        << "the layout is read once";
    EXPECT_EQ(total(second, "1", kelvmetrics::CounterKind::ReceivedBytes), 0xFFFFFF00ull + 0x200);
    EXPECT_TRUE(second.readings.info->reset);
}

TEST_F(ReadingTest, ARestartedSwitchCountsOnFromItsNewReadingsWhileAWrapIsCarried) {
    SwitchReading reading({kCore, 0x1234});
    sw.setReg(0x070D, 0x10000000);      // port 1 received bytes
    sw.setReg(0x0727, int(0xFFFFF000)); // port 1 sent bytes, about to wrap
    sw.setReg(0x073D, 0x7FFFFFFF);      // port 23 sent bytes, halfway
    reading.poll(clock);
    clock.advance(std::chrono::seconds(20));
    // In 20 s a 100 Mbit/s port moves at most 250 MB: 0x2000 more bytes is a
    // wrap; going from 0x10000000 back to 0x100 would be 4 GB, so the switch
    // restarted and its counter started again (as from halfway: 2 GB).
    sw.setReg(0x070D, 0x100);
    sw.setReg(0x0727, 0x1000);
    sw.setReg(0x073D, 0x40);
    const PollOutcome outcome = reading.poll(clock);
    EXPECT_EQ(total(outcome, "1", kelvmetrics::CounterKind::ReceivedBytes), 0x10000000u + 0x100u);
    EXPECT_EQ(total(outcome, "1", kelvmetrics::CounterKind::TransmittedBytes), 0xFFFFF000ull + 0x2000);
    EXPECT_EQ(total(outcome, "23", kelvmetrics::CounterKind::TransmittedBytes), 0x7FFFFFFFull + 0x40);

    clock.advance(std::chrono::seconds(20));
    sw.setReg(0x070D, 0x300);
    EXPECT_EQ(total(reading.poll(clock), "1", kelvmetrics::CounterKind::ReceivedBytes), 0x10000000u + 0x300u)
        << "and goes on counting from there";
}

TEST_F(ReadingTest, AFailedCounterKeepsItsTotalAndAKindChangeStartsTheTotalsAnew) {
    SwitchReading reading({kCore, 0x1234});
    reading.poll(clock);
    sw.setReg(0x070D, int(0xFFFFFF80));
    sw.failOn(RegisterOp::Read, 0x0727); // port 1's transmit counter, once
    const PollOutcome failed = reading.poll(clock);
    EXPECT_FALSE(failed.complete);
    EXPECT_EQ(total(failed, "1", kelvmetrics::CounterKind::TransmittedBytes), 5000u) << "its last total stays";
    EXPECT_EQ(total(failed, "1", kelvmetrics::CounterKind::ReceivedBytes), 0xFFFFFF80u);
    sw.setReg(0x0727, 7000);
    EXPECT_EQ(total(reading.poll(clock), "1", kelvmetrics::CounterKind::TransmittedBytes), 7000u)
        << "the next reading covers what the failed one missed";

    // Chip ports 0 and 1 count packets from now on: the switch restarts
    // those counters, so their totals start from the new readings.
    sw.setReg(0x0700, 0x0415 | 0x05 << 6);
    sw.setReg(0x070D, 3);
    const PollOutcome changed = reading.poll(clock);
    EXPECT_TRUE(changed.complete);
    EXPECT_EQ(total(changed, "1", kelvmetrics::CounterKind::ReceivedPackets), 3u);
    EXPECT_FALSE(total(changed, "1", kelvmetrics::CounterKind::ReceivedBytes));
}

TEST_F(ReadingTest, ASilentSwitchGivesTheFailureAndNoReadings) {
    sw.setSilent(true);
    SwitchReading reading({kCore, 0x1234});
    const PollOutcome outcome = reading.poll(clock);
    EXPECT_FALSE(outcome.complete);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->reg, 0x0206);
    EXPECT_TRUE(outcome.readings.counters.empty());
    EXPECT_EQ(network.log(), QStringList{"read 0x0206 failed"}) << "nothing more is asked of it";
}

TEST_F(ReadingTest, TheExportersLibraryRefusesEveryWriteAndCountsTheReads) {
    ReadOnlyLibrary library(0x0007);
    const auto registers = switchLibrary().registers({kCore, 0x1234});
    EXPECT_FALSE(registers->write(0x0006, 0x0003));
    EXPECT_FALSE(registers->modify(0x0006, [](int v) { return v | 1; }));
    sw.requireKey(0x0007); // the key file's key replaces the settings file's
    EXPECT_EQ(*registers->read(0x0206), 0x20);
    sw.setSilent(true);
    EXPECT_FALSE(registers->read(0x0206));
    EXPECT_EQ(network.log(), (QStringList{"read 0x0006 -> 0x0002", "read 0x0206 -> 0x0020", "read 0x0206 failed"}));
    EXPECT_EQ(std::tuple(library.reads(), library.failedReads(), library.refusedWrites()), std::tuple(3u, 1u, 2u));
}

TEST_F(ReadingTest, ThePollerKeepsTheNewestReadingsOfEverySwitch) {
    FakeSwitch &edge = network.add(kEdge);
    edge.setSilent(true);
    SwitchPoller poller(std::chrono::seconds(1), 2);
    poller.updateSwitches({{kCore, "core", 0x2426, 0x4B454C56, 0x1234}, {kEdge, "", 0x2426, 0x4B454C56, 0x1234}});
    poller.start();
    ASSERT_TRUE(waitUntil([&] { return poller.polls() >= 2; }));
    poller.stop();

    const auto core = poller.snapshot(kCore);
    ASSERT_TRUE(core && core->readings && core->readAt);
    EXPECT_TRUE(core->lastPollComplete);
    EXPECT_EQ(core->known.name, "core");
    const auto silent = poller.snapshot(kEdge);
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->readings);
    EXPECT_EQ(silent->lastError, "reading register 0x0206 got no answer");
    EXPECT_EQ(poller.snapshot(testMac("02:00:00:00:10:09")), nullptr);

    // /probe answers from the snapshot, unknown and silent targets with success 0.
    const auto now = std::chrono::steady_clock::now();
    const std::string probe = probeExposition(core.get(), {}, now, now);
    EXPECT_NE(probe.find("kelv_port_received_bytes_total{port=\"1\"} 4294967040\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("kelv_switch_info{name=\"core\",chip=\"0x2426\",vendor=\"0x4B454C56\"} 1\n"),
              std::string::npos);
    EXPECT_NE(probe.find("kelv_probe_success 1\n"), std::string::npos);
    for (const SwitchSnapshot *target : {silent.get(), static_cast<const SwitchSnapshot *>(nullptr)}) {
        const std::string failed = probeExposition(target, {}, now, now);
        EXPECT_NE(failed.find("kelv_probe_success 0\n"), std::string::npos) << failed;
        EXPECT_EQ(failed.find("kelv_port_"), std::string::npos);
    }

    EXPECT_EQ(
        QJsonDocument::fromJson(QByteArray::fromStdString(serviceDiscoveryJson(poller.snapshots(), "10.0.0.1:19788"))),
        QJsonDocument::fromJson(R"([
                  {"targets": ["02:00:00:00:10:01"],
                   "labels": {"name": "core", "chip": "0x2426", "vendor": "0x4B454C56", "__meta_kelv_exporter": "10.0.0.1:19788"}},
                  {"targets": ["02:00:00:00:10:03"],
                   "labels": {"name": "", "chip": "0x2426", "vendor": "0x4B454C56", "__meta_kelv_exporter": "10.0.0.1:19788"}}])"));
}

TEST(ProbeRequest, TargetsAndModules) {
    struct Case {
        std::string target, module;
        std::variant<kelvmetrics::FamilyChoice, std::string> expected;
    };
    const Case cases[] = {
        {"02:00:00:00:10:01", "", kelvmetrics::FamilyChoice{true, true, true, false}},
        {"02-00-00-00-10-01", "counters", kelvmetrics::FamilyChoice{true, false, false, false}},
        {"02:00:00:00:10:01", "ports,status", kelvmetrics::FamilyChoice{false, true, true, false}},
        {"", "", std::string("the parameter target (a switch's MAC address) is missing")},
        {"core", "", std::string("target \"core\" is not a MAC address")},
        {"02:00:00:00:10:01:07", "", std::string("target \"02:00:00:00:10:01:07\" is not a MAC address")},
        {"02:00:00:00:10:01", "vlan", std::string("unknown module \"vlan\" (modules: counters, ports, status)")},
    };
    for (const Case &c : cases) {
        const auto parsed = parseProbeRequest(c.target, c.module);
        if (const auto *problem = std::get_if<std::string>(&c.expected)) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.target << " " << c.module;
            EXPECT_EQ(std::get<std::string>(parsed), *problem);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ProbeRequest>(parsed)) << std::get<std::string>(parsed);
        const auto &request = std::get<ProbeRequest>(parsed);
        const auto &modules = std::get<kelvmetrics::FamilyChoice>(c.expected);
        EXPECT_EQ(request.target, kCore);
        EXPECT_EQ(std::tuple(request.modules.counters, request.modules.ports, request.modules.status),
                  std::tuple(modules.counters, modules.ports, modules.status))
            << c.module;
    }
}
