// The exporter's HTTP server (cpp-httplib, on its own thread pool, so a
// probe never waits for the polling): /probe, /sd, /metrics and /. Every
// path only reads the poller's snapshots; none reaches a switch. With a web
// configuration it serves TLS and asks for basic authentication.
#pragma once

#include "ExporterOptions.h"
#include "SwitchMetrics.h"
#include "SwitchPoller.h"
#include "WebConfig.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

class HttpService {
public:
    HttpService(const SwitchPoller &poller, std::function<kelvmetrics::ExporterStats()> stats, WebConfig config);
    ~HttpService(); // stops and joins
    HttpService(const HttpService &) = delete;
    HttpService &operator=(const HttpService &) = delete;

    // Binds the address; the reason when it cannot (or the TLS files cannot be loaded).
    std::optional<std::string> listen(const ListenAddress &address);
    int port() const { return port_; }
    void stop();

private:
    void route();

    const SwitchPoller &poller_;
    std::function<kelvmetrics::ExporterStats()> stats_;
    WebConfig config_;
    BasicAuth auth_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};
