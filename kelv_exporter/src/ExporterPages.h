// What the exporter's HTTP paths answer, built from the poller's snapshots
// without any I/O: /probe's exposition, /sd's target groups and the landing
// page. Nothing here reads or writes a switch.
#pragma once

#include "SwitchMetrics.h"
#include "SwitchPoller.h"

#include "core/switch/SwitchLibrary.h"

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct ProbeRequest {
    MacAddress target;
    kelvmetrics::FamilyChoice modules;
};

// The parameters of /probe: target a MAC text (required), module a
// comma-separated list of counters, ports and status (all when absent).
// The reason for HTTP 400 otherwise.
std::variant<ProbeRequest, std::string> parseProbeRequest(const std::string &target, const std::string &module);

// The readings of a snapshot as the metric families take them, with the
// name, chip and vendor the discovery found.
kelvmetrics::SwitchReadings readingsOf(const SwitchSnapshot &snapshot);

// /probe's answer for a known switch (`snapshot`) or an unknown one (null):
// success is a complete last poll.
std::string probeExposition(const SwitchSnapshot *snapshot, const kelvmetrics::FamilyChoice &modules,
                            std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point started);

// Prometheus HTTP service discovery: one target group per switch with the
// labels name, chip and vendor, and __meta_kelv_exporter: the host and port
// the request came to, for a relabelling that scrapes the exporter that
// lists the switch.
std::string serviceDiscoveryJson(const std::vector<std::shared_ptr<const SwitchSnapshot>> &snapshots,
                                 const std::string &exporterHost);

// The landing page: the switches with the age of their readings, the links
// between them, and the exporter's paths.
std::string landingPage(const std::vector<std::shared_ptr<const SwitchSnapshot>> &snapshots,
                        const QList<DiscoveredLink> &links, std::chrono::steady_clock::time_point now);
