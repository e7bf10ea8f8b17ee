/*
 * Serves a metrics page over HTTP, rendering it from the last published host list on each request,
 * and checks which listen address may be bound. Publish swaps in a new immutable vector under
 * m_mutex. Answer copies that pointer under the same lock and renders outside it, so a scrape
 * holds the lock only for a pointer copy.
 */
#include "app/MetricsEndpoint.h"

#include "app/MetricsExposition.h"
#include "platform/ProcessUsage.h"
#include "platform/http/HttpServer.h"

std::unique_ptr<MetricsEndpoint> MetricsEndpoint::Start(const ListenAddress& address,
                                                        std::string& error) {
    // The constructor is private, which make_unique cannot reach. m_hosts starts as an empty
    // vector, so a scrape before the first Publish renders without hosts rather than dereferencing
    // null.
    std::unique_ptr<MetricsEndpoint> endpoint(new MetricsEndpoint);
    endpoint->m_address = address;
    endpoint->m_hosts = std::make_shared<const std::vector<HostMetrics>>();
    MetricsEndpoint* self = endpoint.get();
    endpoint->m_server = HttpServer::Start(
        address, [self](const HttpServerRequest& request) { return self->Answer(request); }, error);
    if (!endpoint->m_server) return nullptr;
    // The port the server bound replaces the requested one, so Url names where it really listens.
    endpoint->m_address.port = endpoint->m_server->Port();
    return endpoint;
}

MetricsEndpoint::~MetricsEndpoint() {
    m_server.reset();
}

void MetricsEndpoint::Publish(std::vector<HostMetrics> hosts) {
    auto published = std::make_shared<const std::vector<HostMetrics>>(std::move(hosts));
    std::lock_guard lock(m_mutex);
    m_hosts = std::move(published);
}

std::string MetricsEndpoint::Url() const {
    return "http://" + m_address.Text() + "/metrics";
}

HttpResponse MetricsEndpoint::Answer(const HttpServerRequest& request) {
    HttpResponse response;
    if (request.path == "/") {
        response.body = "Orvane: the metrics are at /metrics\n";
        return response;
    }
    if (request.path != "/metrics") {
        response.status = 404;
        response.body = "not found; the metrics are at /metrics\n";
        return response;
    }
    std::shared_ptr<const std::vector<HostMetrics>> hosts;
    {
        std::lock_guard lock(m_mutex);
        hosts = m_hosts;
    }
    MetricsFormat format = MetricsFormatFor(request.accept);
    response.contentType = MetricsContentType(format);
    response.body =
        RenderMetrics(*hosts, ReadProcessUsage(), std::chrono::system_clock::now(), format);
    return response;
}

std::optional<ListenAddress> MetricsListenAddress(const std::string& text, bool allowRemote,
                                                  std::string& error) {
    auto address = ParseListenAddress(text, error);
    if (!address) return std::nullopt;
    if (!address->loopback && !allowRemote) {
        error = "'" + text +
                "' is not a loopback address; the metrics name the watched hosts and have no "
                "password, so other machines are served only with --metrics-allow-remote";
        return std::nullopt;
    }
    return address;
}
