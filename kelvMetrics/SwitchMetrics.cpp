#include "SwitchMetrics.h"

#include <prometheus/text_serializer.h>

#include <array>
#include <cstdio>
#include <sstream>

namespace kelvmetrics {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

struct CounterFamily {
    CounterKind kind;
    const char *name;
    const char *help;
};

constexpr std::array<CounterFamily, 7> CounterFamilies{{
    {CounterKind::ReceivedBytes, "kelv_port_received_bytes_total", "Bytes the port received."},
    {CounterKind::ReceivedPackets, "kelv_port_received_packets_total", "Packets the port received."},
    {CounterKind::TransmittedBytes, "kelv_port_transmitted_bytes_total", "Bytes the port sent."},
    {CounterKind::TransmittedPackets, "kelv_port_transmitted_packets_total", "Packets the port sent."},
    {CounterKind::DroppedPackets, "kelv_port_dropped_packets_total", "Packets the port dropped."},
    {CounterKind::CrcErrorPackets, "kelv_port_crc_error_packets_total", "Packets the port received with a CRC error."},
    {CounterKind::CollisionPackets, "kelv_port_collision_packets_total", "Collisions on the port."},
}};

// The switch counts in 32 bits; the reader carries the count on, so the
// family says so once.
constexpr const char *CarriedNote = " Carried on across the switch's 32-bit wraps.";

std::string hexText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return text;
}

// Builds one family, switch by switch, with the optional switch label first.
class FamilyBuilder {
public:
    FamilyBuilder(const char *name, const char *help, MetricType type, bool switchLabel) : switchLabel_(switchLabel) {
        family_.name = name;
        family_.help = help;
        family_.type = type;
    }

    void forSwitch(const std::string &mac) { mac_ = mac; }

    void add(double value, std::vector<ClientMetric::Label> labels = {}) {
        ClientMetric metric;
        if (switchLabel_)
            metric.label.push_back({"switch", mac_});
        metric.label.insert(metric.label.end(), labels.begin(), labels.end());
        if (family_.type == MetricType::Counter)
            metric.counter.value = value;
        else
            metric.gauge.value = value;
        family_.metric.push_back(std::move(metric));
    }

    void addTo(std::vector<MetricFamily> &families) {
        if (!family_.metric.empty())
            families.push_back(std::move(family_));
    }

private:
    bool switchLabel_;
    std::string mac_;
    MetricFamily family_;
};

void addCounterFamilies(const std::vector<SwitchReadings> &switches, bool switchLabel,
                        std::vector<MetricFamily> &families) {
    for (const CounterFamily &entry : CounterFamilies) {
        const std::string help = std::string(entry.help) + CarriedNote;
        FamilyBuilder family(entry.name, help.c_str(), MetricType::Counter, switchLabel);
        for (const SwitchReadings &sw : switches) {
            family.forSwitch(sw.mac);
            for (const PortCounter &counter : sw.counters)
                if (counter.kind == entry.kind)
                    family.add(double(counter.total), {{"port", counter.port}});
        }
        family.addTo(families);
    }
}

void addPortFamilies(const std::vector<SwitchReadings> &switches, bool switchLabel,
                     std::vector<MetricFamily> &families) {
    FamilyBuilder up("kelv_port_up", "Whether the port has a link (1) or not (0).", MetricType::Gauge, switchLabel);
    FamilyBuilder speed("kelv_port_speed_bytes", "Speed of the port's link in bytes per second.", MetricType::Gauge,
                        switchLabel);
    FamilyBuilder duplex("kelv_port_full_duplex", "Whether the port's link is full duplex (1) or half (0).",
                         MetricType::Gauge, switchLabel);
    FamilyBuilder flow("kelv_port_flow_control", "Whether flow control is on for the port's link (1) or off (0).",
                       MetricType::Gauge, switchLabel);
    for (const SwitchReadings &sw : switches) {
        for (FamilyBuilder *family : {&up, &speed, &duplex, &flow})
            family->forSwitch(sw.mac);
        for (const PortState &port : sw.ports) {
            up.add(port.linkUp ? 1 : 0, {{"port", port.port}});
            // Speed, duplex and flow control describe a link: a port without
            // one has none of them.
            if (!port.linkUp)
                continue;
            if (port.speedBitsPerSecond)
                speed.add(double(*port.speedBitsPerSecond) / 8, {{"port", port.port}});
            duplex.add(port.fullDuplex ? 1 : 0, {{"port", port.port}});
            flow.add(port.flowControl ? 1 : 0, {{"port", port.port}});
        }
    }
    for (FamilyBuilder *family : {&up, &speed, &duplex, &flow})
        family->addTo(families);
}

void addStatusFamilies(const std::vector<SwitchReadings> &switches, bool switchLabel,
                       std::vector<MetricFamily> &families) {
    FamilyBuilder info("kelv_switch_info", "The switch's name, chip and vendor; always 1.", MetricType::Gauge,
                       switchLabel);
    FamilyBuilder ports("kelv_switch_ports", "Number of ports of the switch.", MetricType::Gauge, switchLabel);
    FamilyBuilder system("kelv_switch_system_info", "The switch's system register (0x0006) as read.", MetricType::Gauge,
                         switchLabel);
    FamilyBuilder reset("kelv_switch_reset",
                        "Whether the switch was reset and nobody acknowledged it yet (1) or not (0).",
                        MetricType::Gauge, switchLabel);
    for (const SwitchReadings &sw : switches) {
        if (!sw.info)
            continue;
        for (FamilyBuilder *family : {&info, &ports, &system, &reset})
            family->forSwitch(sw.mac);
        info.add(1,
                 {{"name", sw.info->name}, {"chip", hexText(sw.info->chipId)}, {"vendor", hexText(sw.info->vendorId)}});
        if (sw.info->portCount > 0)
            ports.add(sw.info->portCount);
        if (sw.info->systemRegister) {
            system.add(*sw.info->systemRegister);
            reset.add(sw.info->reset ? 1 : 0);
        }
    }
    for (FamilyBuilder *family : {&info, &ports, &system, &reset})
        family->addTo(families);
}

MetricFamily single(const char *name, const char *help, MetricType type, double value,
                    std::vector<ClientMetric::Label> labels = {}) {
    MetricFamily family{name, help, type, {}};
    ClientMetric metric;
    metric.label = std::move(labels);
    if (type == MetricType::Counter)
        metric.counter.value = value;
    else
        metric.gauge.value = value;
    family.metric.push_back(metric);
    return family;
}

MetricFamily gauge(const char *name, const char *help, double value) {
    return single(name, help, MetricType::Gauge, value);
}

} // namespace

std::string counterFamilyName(CounterKind kind) {
    for (const CounterFamily &entry : CounterFamilies)
        if (entry.kind == kind)
            return entry.name;
    return {};
}

std::vector<MetricFamily> switchFamilies(const std::vector<SwitchReadings> &switches, const FamilyChoice &choice) {
    std::vector<MetricFamily> families;
    if (choice.counters)
        addCounterFamilies(switches, choice.switchLabel, families);
    if (choice.ports)
        addPortFamilies(switches, choice.switchLabel, families);
    if (choice.status)
        addStatusFamilies(switches, choice.switchLabel, families);
    return families;
}

std::vector<MetricFamily> probeFamilies(bool success, double durationSeconds,
                                        std::optional<double> readingsAgeSeconds) {
    std::vector<MetricFamily> families{
        gauge("kelv_probe_success", "Whether the exporter has readings of the target (1) or not (0).", success ? 1 : 0),
        gauge("kelv_probe_duration_seconds", "How long the probe took.", durationSeconds)};
    if (readingsAgeSeconds)
        families.push_back(gauge("kelv_probe_readings_age_seconds",
                                 "Age of the newest counter readings the probe answered from.", *readingsAgeSeconds));
    return families;
}

std::vector<MetricFamily> exporterFamilies(const ExporterStats &stats) {
    return {
        single("kelv_exporter_build_info", "The exporter's version; always 1.", MetricType::Gauge, 1,
               {{"version", stats.version}}),
        single("kelv_exporter_discovery_passes_total", "Discovery passes run.", MetricType::Counter,
               double(stats.discoveryPasses)),
        single("kelv_exporter_register_reads_total", "Register reads sent to switches.", MetricType::Counter,
               double(stats.reads)),
        single("kelv_exporter_register_read_failures_total", "Register reads that got no answer.", MetricType::Counter,
               double(stats.failedReads)),
        single("kelv_exporter_polls_total", "Polls of a switch.", MetricType::Counter, double(stats.polls)),
        single("kelv_exporter_incomplete_polls_total", "Polls of a switch in which a read got no answer.",
               MetricType::Counter, double(stats.incompletePolls)),
        gauge("kelv_exporter_switches", "Switches seen since the exporter started.", double(stats.switches)),
        gauge("kelv_exporter_polling_interval_seconds", "How often every switch is polled.",
              stats.pollingIntervalSeconds),
        gauge("kelv_exporter_polling_lag_seconds",
              "How far the oldest counter readings of a switch are past the polling interval.",
              stats.pollingLagSeconds),
    };
}

std::string exposition(const std::vector<MetricFamily> &families) {
    std::ostringstream out;
    prometheus::TextSerializer().Serialize(out, families);
    return out.str();
}

} // namespace kelvmetrics
