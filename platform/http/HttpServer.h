#pragma once

#include <functional>
#include <memory>
#include <string>

struct ListenAddress;
struct MHD_Daemon;

// What the handler sees of a request: only GET and HEAD reach it.
struct HttpServerRequest {
    std::string path;    // without the query string
    std::string accept;  // the Accept header, empty when absent
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

// A small HTTP/1.1 server on one address, answering GET and HEAD through one handler.
// The handler runs on the server's own thread, one request at a time, and must not block for
// long: it is the only thread that serves. Other methods get 405 without reaching it.
// Destroying the server stops it and returns once the handler no longer runs.
class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpServerRequest&)>;

    // Listens on address (IPv4 or IPv6; port 0 picks a free one). Nothing, with the reason in
    // error, when the address cannot be bound.
    static std::unique_ptr<HttpServer> Start(const ListenAddress& address, Handler handler,
                                             std::string& error);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // The port actually bound.
    int Port() const { return m_nPort; }

private:
    HttpServer() = default;

    Handler m_handler;
    MHD_Daemon* m_daemon = nullptr;
    int m_nPort = 0;
};
