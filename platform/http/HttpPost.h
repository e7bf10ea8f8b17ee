#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

struct HttpRequest {
    std::string url;  // http:// or https:// only
    std::string body;
    std::string contentType = "application/x-www-form-urlencoded";
    std::string userAgent;
    // A certificate authority file trusted besides the system's; empty for the system's only.
    std::string caFile;
    // Giving up when connecting, or when no byte moves, for this long.
    std::chrono::seconds timeout{30};
    // Set by another thread to end the transfer early (it then fails as cancelled).
    const std::atomic<bool>* cancel = nullptr;
    // A longer answer is refused rather than kept.
    std::size_t maxAnswerBytes = 4u << 20;
};

struct HttpResult {
    int curlCode = 0;   // CURLcode of the transfer
    long status = 0;    // HTTP status code; 0 when none was read
    std::string body;   // the answer's body as received
    std::string error;  // why the transfer failed, in curl's words; empty when it did not

    bool Transferred() const { return curlCode == 0 && status != 0; }
    bool Succeeded() const { return Transferred() && status >= 200 && status <= 299; }
};

// POSTs the body and reads the whole answer. Certificates are verified, the proxy variables of
// the environment are honoured and redirects are followed (never from https to http). Blocks the
// calling thread; safe to call from several threads at once.
HttpResult HttpPost(const HttpRequest& request);

// What a user is told about a result that did not succeed: curl's error, or the status the
// server answered with. Empty for success.
std::string HttpFailureText(const HttpResult& result);
