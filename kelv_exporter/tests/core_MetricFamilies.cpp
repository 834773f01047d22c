// The metric families from typed readings: names and labels as the
// Prometheus naming guide asks, the exact text of the families, and an
// exposition that promtool accepts.
#include "SwitchMetrics.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelvmetrics;

namespace {

// Two switches: one with counters of every kind (one past 2^32, carried),
// ports with and without link and a reset flag; one known by name only.
std::vector<SwitchReadings> sampleSwitches() {
    SwitchReadings core;
    core.mac = "02:00:00:00:10:01";
    const CounterKind kinds[] = {CounterKind::ReceivedBytes,    CounterKind::ReceivedPackets,
                                 CounterKind::TransmittedBytes, CounterKind::TransmittedPackets,
                                 CounterKind::DroppedPackets,   CounterKind::CrcErrorPackets,
                                 CounterKind::CollisionPackets};
    std::uint64_t value = 4294967296ull + 17;
    for (CounterKind kind : kinds)
        core.counters.push_back({"G1", kind, value++});
    core.ports.push_back({"1", true, 100'000'000, true, false});
    core.ports.push_back({"2", false, 10'000'000, false, false});  // no link: only kelv_port_up
    core.ports.push_back({"G2", true, std::nullopt, false, true}); // a speed the chip does not name
    core.info = SwitchInfo{"core \"west\"", 0x2426, 0x4B454C56, 0x0002, false, 26};

    SwitchReadings edge;
    edge.mac = "02:00:00:00:10:03";
    edge.info = SwitchInfo{"", 0x2426, 0x4B454C56, std::nullopt, false, 0};
    return {core, edge};
}

std::string allFamilies(bool switchLabel) {
    FamilyChoice choice;
    choice.switchLabel = switchLabel;
    auto families = switchFamilies(sampleSwitches(), choice);
    for (auto &family : probeFamilies(true, 0.0012, 3.5))
        families.push_back(family);
    return exposition(families);
}

} // namespace

TEST(MetricFamilies, NamesUnitsAndLabelsFollowTheNamingGuide) {
    FamilyChoice choice;
    choice.switchLabel = true;
    auto families = switchFamilies(sampleSwitches(), choice);
    for (auto &family : probeFamilies(false, 0.001, std::nullopt))
        families.push_back(family);
    for (auto &family : exporterFamilies(ExporterStats{"1.6", 1, 2, 3, 4, 5, 6, 20, 0}))
        families.push_back(family);
    const QRegularExpression name(QStringLiteral("^kelv_[a-z]+(_[a-z]+)*$"));
    const QRegularExpression label(QStringLiteral("^[a-z][a-z_]*$"));
    for (const auto &family : families) {
        const QString familyName = QString::fromStdString(family.name);
        EXPECT_TRUE(name.match(familyName).hasMatch()) << family.name;
        EXPECT_EQ(familyName.endsWith(QLatin1String("_total")), family.type == prometheus::MetricType::Counter)
            << family.name << ": _total on counters, and only there";
        // Base units only, named at the end of the name.
        for (const char *unit : {"kilobytes", "megabytes", "bits", "milliseconds", "minutes", "percent"})
            EXPECT_FALSE(familyName.contains(QLatin1String(unit))) << family.name;
        EXPECT_FALSE(family.help.empty()) << family.name;
        ASSERT_FALSE(family.metric.empty()) << family.name << ": families without samples are left out";
        for (const auto &metric : family.metric)
            for (const auto &l : metric.label) {
                EXPECT_TRUE(label.match(QString::fromStdString(l.name)).hasMatch()) << family.name << " " << l.name;
                EXPECT_NE(l.name, "instance") << "the target's name is Prometheus's to set";
                EXPECT_NE(l.name, "job");
            }
    }
}

TEST(MetricFamilies, CountersCarryTheirTotalsAndStateGoesWithTheLink) {
    FamilyChoice choice;
    choice.switchLabel = true;
    const std::string text = exposition(switchFamilies(sampleSwitches(), choice));
    // Whole families, in their order, for the first switch's port G1 and ports 1, 2, G2.
    const char *const expected[] = {
        "# HELP kelv_port_received_bytes_total Bytes the port received. Carried on across the switch's 32-bit "
        "wraps.\n# TYPE kelv_port_received_bytes_total counter\n"
        "kelv_port_received_bytes_total{switch=\"02:00:00:00:10:01\",port=\"G1\"} 4294967313\n",
        "# TYPE kelv_port_collision_packets_total counter\n"
        "kelv_port_collision_packets_total{switch=\"02:00:00:00:10:01\",port=\"G1\"} 4294967319\n",
        "# TYPE kelv_port_up gauge\nkelv_port_up{switch=\"02:00:00:00:10:01\",port=\"1\"} 1\n"
        "kelv_port_up{switch=\"02:00:00:00:10:01\",port=\"2\"} "
        "0\nkelv_port_up{switch=\"02:00:00:00:10:01\",port=\"G2\"} 1\n",
        "# TYPE kelv_port_speed_bytes gauge\nkelv_port_speed_bytes{switch=\"02:00:00:00:10:01\",port=\"1\"} "
        "12500000\n#",
        "# TYPE kelv_port_full_duplex gauge\nkelv_port_full_duplex{switch=\"02:00:00:00:10:01\",port=\"1\"} 1\n"
        "kelv_port_full_duplex{switch=\"02:00:00:00:10:01\",port=\"G2\"} 0\n#",
        "# TYPE kelv_port_flow_control gauge\nkelv_port_flow_control{switch=\"02:00:00:00:10:01\",port=\"1\"} 0\n"
        "kelv_port_flow_control{switch=\"02:00:00:00:10:01\",port=\"G2\"} 1\n#",
        "# TYPE kelv_switch_info gauge\n"
        "kelv_switch_info{switch=\"02:00:00:00:10:01\",name=\"core "
        "\\\"west\\\"\",chip=\"0x2426\",vendor=\"0x4B454C56\"} 1\n"
        "kelv_switch_info{switch=\"02:00:00:00:10:03\",name=\"\",chip=\"0x2426\",vendor=\"0x4B454C56\"} 1\n",
        "# TYPE kelv_switch_ports gauge\nkelv_switch_ports{switch=\"02:00:00:00:10:01\"} 26\n#",
        "# TYPE kelv_switch_system_info gauge\nkelv_switch_system_info{switch=\"02:00:00:00:10:01\"} 2\n#",
        "# TYPE kelv_switch_reset gauge\nkelv_switch_reset{switch=\"02:00:00:00:10:01\"} 0\n",
    };
    std::size_t at = 0;
    for (const char *part : expected) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order:\n" << part << "\nin:\n" << text;
        at = found;
    }

    // Without the switch label (a probe names its target itself).
    const std::string probe =
        exposition(switchFamilies({sampleSwitches()[0]}, FamilyChoice{true, false, false, false}));
    EXPECT_NE(probe.find("kelv_port_transmitted_packets_total{port=\"G1\"} 4294967316\n"), std::string::npos) << probe;
    EXPECT_EQ(probe.find("switch="), std::string::npos);
    EXPECT_EQ(probe.find("kelv_port_up"), std::string::npos) << "only the module asked for";
}

TEST(MetricFamilies, ProbeOutcomeAndTheExportersOwnFamilies) {
    EXPECT_EQ(exposition(probeFamilies(false, 0.5, std::nullopt)),
              "# HELP kelv_probe_success Whether the exporter has readings of the target (1) or not (0).\n"
              "# TYPE kelv_probe_success gauge\nkelv_probe_success 0\n"
              "# HELP kelv_probe_duration_seconds How long the probe took.\n"
              "# TYPE kelv_probe_duration_seconds gauge\nkelv_probe_duration_seconds 0.5\n");
    const std::string own = exposition(exporterFamilies(ExporterStats{"1.6", 3, 1000, 7, 40, 2, 128, 20, 1.5}));
    for (const char *sample :
         {"kelv_exporter_build_info{version=\"1.6\"} 1\n", "kelv_exporter_discovery_passes_total 3\n",
          "kelv_exporter_register_reads_total 1000\n", "kelv_exporter_register_read_failures_total 7\n",
          "kelv_exporter_polls_total 40\n", "kelv_exporter_incomplete_polls_total 2\n", "kelv_exporter_switches 128\n",
          "kelv_exporter_polling_interval_seconds 20\n", "kelv_exporter_polling_lag_seconds 1.5\n"})
        EXPECT_NE(own.find(sample), std::string::npos) << sample << "in:\n" << own;
}

TEST(MetricFamilies, PromtoolAcceptsTheExpositions) {
    ASSERT_STRNE(PROMTOOL, "") << "promtool (Debian's prometheus) is not installed: run scripts/setup.sh";
    const std::string texts[] = {allFamilies(true), allFamilies(false),
                                 exposition(exporterFamilies(ExporterStats{"1.6", 1, 2, 3, 4, 5, 6, 20, 0}))};
    for (const std::string &text : texts) {
        QProcess promtool;
        promtool.start(QStringLiteral(PROMTOOL), {QStringLiteral("check"), QStringLiteral("metrics")});
        ASSERT_TRUE(promtool.waitForStarted(10000));
        promtool.write(QByteArray::fromStdString(text));
        promtool.closeWriteChannel();
        ASSERT_TRUE(promtool.waitForFinished(30000));
        EXPECT_EQ(promtool.exitCode(), 0) << promtool.readAllStandardOutput().toStdString()
                                          << promtool.readAllStandardError().toStdString() << "\nfor:\n"
                                          << text;
        // promtool's lint findings (naming, units) come on its output too.
        EXPECT_EQ(promtool.readAllStandardOutput().toStdString() + promtool.readAllStandardError().toStdString(), "");
    }
}
