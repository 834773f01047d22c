// The metric families of switches, built from typed readings: one module
// that the exporter's /probe and kelvctl's "counters --format prometheus"
// both use, so both write the same names, types, help texts and labels.
// Nothing here reads a switch; the callers hand in what they read.
//
// Names follow the Prometheus naming guide: the prefix kelv_, base units
// (bytes, seconds), _total only on counters; enumerations and booleans are
// gauges of 0 or 1.
#pragma once

#include <prometheus/metric_family.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvmetrics {

// What a port counter counts, as the counter control register sets it.
enum class CounterKind {
    ReceivedBytes,
    ReceivedPackets,
    TransmittedBytes,
    TransmittedPackets,
    DroppedPackets,
    CrcErrorPackets,
    CollisionPackets,
};

// One port counter: its total since the reader's first reading, carried to
// 64 bits across the switch's 32-bit wraps by the reader.
struct PortCounter {
    std::string port; // "1" .. "24", "G1", "G2"
    CounterKind kind = CounterKind::ReceivedBytes;
    std::uint64_t total = 0;
};

struct PortState {
    std::string port;
    bool linkUp = false;
    std::optional<std::uint64_t> speedBitsPerSecond; // none when the chip names no speed
    bool fullDuplex = false;
    bool flowControl = false;
};

struct SwitchInfo {
    std::string name; // from the settings file; may be empty
    int chipId = 0;
    int vendorId = 0;
    std::optional<int> systemRegister; // none when it was not read
    bool reset = false;                // reset and not yet acknowledged
    int portCount = 0;
};

// Everything known about one switch; absent parts give no samples.
struct SwitchReadings {
    std::string mac; // "02:00:00:00:10:01"
    std::vector<PortCounter> counters;
    std::vector<PortState> ports;
    std::optional<SwitchInfo> info;
};

// Which families to build. `switchLabel` adds the label switch="MAC" to
// every sample: needed when one exposition holds several switches (a file
// for the textfile collector), left out when Prometheus names the target
// itself (/probe, relabelled into `instance`).
struct FamilyChoice {
    bool counters = true;
    bool ports = true;
    bool status = true;
    bool switchLabel = false;
};

// The families of `switches` in a fixed order; families without samples are left out.
std::vector<prometheus::MetricFamily> switchFamilies(const std::vector<SwitchReadings> &switches,
                                                     const FamilyChoice &choice);

// The outcome of one probe: kelv_probe_success and kelv_probe_duration_seconds,
// and the age of the readings it answered from when it had any.
std::vector<prometheus::MetricFamily> probeFamilies(bool success, double durationSeconds,
                                                    std::optional<double> readingsAgeSeconds);

// What the exporter tells about itself on /metrics.
struct ExporterStats {
    std::string version;
    std::uint64_t discoveryPasses = 0;
    std::uint64_t reads = 0;       // register reads sent
    std::uint64_t failedReads = 0; // of those, the ones that got no answer
    std::uint64_t polls = 0;
    std::uint64_t incompletePolls = 0;
    std::size_t switches = 0; // switches seen since the start
    double pollingIntervalSeconds = 0;
    // How far the oldest switch's counter readings are past the polling
    // interval; 0 while every switch's readings are younger.
    double pollingLagSeconds = 0;
};
std::vector<prometheus::MetricFamily> exporterFamilies(const ExporterStats &stats);

// The name of a counter kind's family.
std::string counterFamilyName(CounterKind kind);

// The text exposition format (version 0.0.4) of `families`.
std::string exposition(const std::vector<prometheus::MetricFamily> &families);

// The content type that goes with it.
inline constexpr const char *ExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

} // namespace kelvmetrics
