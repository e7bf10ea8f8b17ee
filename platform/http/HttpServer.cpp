/*
 * Runs a libmicrohttpd daemon on one numeric address and passes GET and HEAD requests to a single
 * handler. Start turns the ListenAddress into a socket address, moves the handler into a new
 * heap-allocated server, and gives the daemon that handler's address as the closure of Answer.
 * Answer runs at least twice per request: once to mark it, then to drain any body, refuse other
 * methods with 405, or call the handler and queue its answer through Queue. The destructor stops
 * the daemon.
 */
#include "platform/http/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/http/ListenAddress.h"

// libmicrohttpd runs one internal thread over epoll: never select(), which cannot take the
// high descriptor numbers a process watching hundreds of SSH hosts reaches.

namespace {

// The daemon accepts at most this many connections at once.
constexpr unsigned kConnectionLimit = 64;
// The daemon closes a connection that stays idle this many seconds.
constexpr unsigned kIdleSeconds = 30;

// MHD_RESPMEM_MUST_COPY makes the daemon copy the body, so the caller's string may go away after
// this returns. The response is released right after queueing because the queue holds its own
// reference. Returns MHD_NO when no response could be made.
MHD_Result Queue(MHD_Connection* connection, int status, const std::string& type,
                 const std::string& body) {
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
    MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t* uploadSize, void** state) {
    // The first call announces the request; the answer comes with the second, once any body
    // has been received (and ignored).
    static int announced;
    // The static's address is only a non-null marker telling the next call that the request was
    // announced. Nothing is allocated, so nothing needs freeing when the request ends.
    if (*state == nullptr) {
        *state = &announced;
        return MHD_YES;
    }
    // Setting the size to 0 marks each body chunk as consumed without keeping it.
    if (*uploadSize != 0) {
        *uploadSize = 0;
        return MHD_YES;
    }
    bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    if (!head && std::strcmp(method, MHD_HTTP_METHOD_GET) != 0) {
        return Queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "text/plain; charset=utf-8",
                     "only GET and HEAD\n");
    }
    // cls is &m_handler from Start. It stays valid because the destructor stops the daemon before
    // the server's members go.
    const auto& handler = *static_cast<const HttpServer::Handler*>(cls);
    HttpServerRequest request;
    request.path = url ? url : "/";
    const char* accept =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT);
    request.accept = accept ? accept : "";
    HttpResponse response = handler(request);
    return Queue(connection, response.status, response.contentType, response.body);
}

}  // namespace

std::unique_ptr<HttpServer> HttpServer::Start(const ListenAddress& address, Handler handler,
                                              std::string& error) {
    sockaddr_storage storage{};
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD;
    if (address.ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(address.port));
        if (inet_pton(AF_INET6, address.address.c_str(), &in6->sin6_addr) != 1) {
            error = "'" + address.address + "' is not an IPv6 address";
            return nullptr;
        }
        flags |= MHD_USE_IPv6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(static_cast<uint16_t>(address.port));
        if (inet_pton(AF_INET, address.address.c_str(), &in4->sin_addr) != 1) {
            error = "'" + address.address + "' is not an IPv4 address";
            return nullptr;
        }
    }
    // The server exists before the daemon starts, so the handler address passed as the closure is
    // already final.
    std::unique_ptr<HttpServer> server(new HttpServer);
    server->m_handler = std::move(handler);
    // The port goes in the address; libmicrohttpd wants it in both places.
    MHD_Daemon* daemon = MHD_start_daemon(
        flags, static_cast<uint16_t>(address.port), nullptr, nullptr, &Answer, &server->m_handler,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&storage), MHD_OPTION_CONNECTION_LIMIT,
        kConnectionLimit, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, MHD_OPTION_END);
    if (!daemon) {
        // errno is saved first, because building the message can change it. When the daemon failed
        // without setting errno, a generic text is used.
        int saved = errno;
        error = "cannot listen on " + address.Text() + ": " +
                (saved ? std::strerror(saved) : "the address is not available");
        return nullptr;
    }
    server->m_daemon = daemon;
    // With port 0 the kernel chose the port, so it is read back. If the daemon cannot report it,
    // the requested port is kept.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    server->m_nPort = info ? info->port : address.port;
    return server;
}

HttpServer::~HttpServer() {
    // Stopping the daemon ends its thread, so Answer no longer runs once this returns.
    if (m_daemon) MHD_stop_daemon(m_daemon);
}
