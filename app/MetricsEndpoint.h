#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/MetricsSnapshot.h"
#include "platform/http/ListenAddress.h"

class HttpServer;
struct HttpServerRequest;
struct HttpResponse;

// Serves /metrics for Prometheus from the host state last handed to Publish.
//
// Threads: the owner of the hosts calls Publish (about once a second); the HTTP server's
// thread renders each scrape from the last published state and the process's usage at that
// moment. Destroying the endpoint stops the server first.
class MetricsEndpoint {
public:
    // Listens on address; nothing, with the reason in error, when it cannot.
    static std::unique_ptr<MetricsEndpoint> Start(const ListenAddress& address, std::string& error);
    ~MetricsEndpoint();

    void Publish(std::vector<HostMetrics> hosts);
    // Where it listens, with the port actually bound.
    std::string Url() const;

private:
    MetricsEndpoint() = default;
    HttpResponse Answer(const HttpServerRequest& request);

    ListenAddress m_address;
    std::mutex m_mutex;
    std::shared_ptr<const std::vector<HostMetrics>> m_hosts;  // guarded by m_mutex
    std::unique_ptr<HttpServer> m_server;  // last, so it stops before the rest goes
};

// How --metrics-listen takes its value: a loopback address unless remote is allowed, since
// the page names the watched hosts and has no password. Nothing, with the reason in error,
// when the text is not an address or not allowed.
std::optional<ListenAddress> MetricsListenAddress(const std::string& text, bool allowRemote,
                                                  std::string& error);
