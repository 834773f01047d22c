#include "HttpService.h"

#include "ExporterPages.h"

#include "core/switch/SwitchLibrary.h"

#include <httplib.h>

namespace {

constexpr const char *JsonType = "application/json";
constexpr const char *HtmlType = "text/html; charset=utf-8";
constexpr const char *TextType = "text/plain; charset=utf-8";

} // namespace

HttpService::HttpService(const SwitchPoller &poller, std::function<kelvmetrics::ExporterStats()> stats,
                         WebConfig config)
    : poller_(poller), stats_(std::move(stats)), config_(std::move(config)), auth_(config_.users) {}

HttpService::~HttpService() { stop(); }

std::optional<std::string> HttpService::listen(const ListenAddress &address) {
    if (config_.tls()) {
        auto server = std::make_unique<httplib::SSLServer>(config_.certFile->c_str(), config_.keyFile->c_str());
        if (!server->is_valid())
            return "cannot load the TLS certificate " + *config_.certFile + " and its key " + *config_.keyFile;
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // Answers are small and go out at once; waiting to fill a segment would
    // hold every answer back by the peer's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    route();
    if (!server_->bind_to_port(address.host, address.port))
        return "cannot listen on " + address.host + ":" + std::to_string(address.port);
    port_ = address.port;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return std::nullopt;
}

void HttpService::stop() {
    if (server_)
        server_->stop();
    if (thread_.joinable())
        thread_.join();
}

void HttpService::route() {
    server_->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        if (!auth_.required() || auth_.accepts(request.get_header_value("Authorization")))
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"kelv_exporter\"");
        response.set_content("Unauthorized\n", TextType);
        return httplib::Server::HandlerResponse::Handled;
    });

    server_->Get("/probe", [this](const httplib::Request &request, httplib::Response &response) {
        const auto started = std::chrono::steady_clock::now();
        const auto parsed = parseProbeRequest(request.get_param_value("target"), request.get_param_value("module"));
        if (const auto *problem = std::get_if<std::string>(&parsed)) {
            response.status = 400;
            response.set_content(*problem + "\n", TextType);
            return;
        }
        const ProbeRequest &probe = std::get<ProbeRequest>(parsed);
        const auto snapshot = poller_.snapshot(probe.target);
        response.set_content(probeExposition(snapshot.get(), probe.modules, started, started),
                             kelvmetrics::ExpositionContentType);
    });

    server_->Get("/sd", [this](const httplib::Request &request, httplib::Response &response) {
        response.set_content(serviceDiscoveryJson(poller_.snapshots(), request.get_header_value("Host")), JsonType);
    });

    server_->Get("/metrics", [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(kelvmetrics::exposition(kelvmetrics::exporterFamilies(stats_())),
                             kelvmetrics::ExpositionContentType);
    });

    server_->Get("/", [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(
            landingPage(poller_.snapshots(), switchLibrary().links(), std::chrono::steady_clock::now()), HtmlType);
    });

    // Only GET is served: nothing over HTTP changes anything.
    const auto refused = [](const httplib::Request &, httplib::Response &response) {
        response.status = 405;
        response.set_header("Allow", "GET");
        response.set_content("Only GET is served\n", TextType);
    };
    for (const char *path : {"/probe", "/sd", "/metrics", "/"}) {
        server_->Post(path, refused);
        server_->Put(path, refused);
        server_->Delete(path, refused);
    }
}
