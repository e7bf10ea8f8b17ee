/*
 * Sends one HTTP or HTTPS POST through libcurl and collects the answer. HttpPost checks the
 * scheme, sets up an easy handle with headers, redirect rules, certificate checks, timeouts and
 * two callbacks, runs the transfer, and maps the outcome to HttpResult. OnWrite appends the answer
 * up to a size limit, and OnProgress lets another thread cancel through an atomic flag.
 * HttpFailureText turns a result into one line of text.
 */
#include "platform/http/HttpPost.h"

#include <memory>

#include <curl/curl.h>

#include "platform/CurlSupport.h"

namespace {

// The write target. tooLarge records that the size limit stopped the transfer, so it can be told
// apart from other write errors.
struct Answer {
    std::string* body;
    std::size_t limit;
    bool tooLarge = false;
};

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<Answer*>(user);
    const size_t n = size * count;
    // The whole chunk is refused: with a limit of 1000, 900 bytes held and 200 arriving, nothing
    // is appended.
    if (answer->body->size() + n > answer->limit) {
        answer->tooLarge = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    answer->body->append(data, n);
    return n;
}

// A null flag never cancels. A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

HttpResult HttpPost(const HttpRequest& request) {
    HttpResult result;
    const bool https = StartsWith(request.url, "https://");
    if (!https && !StartsWith(request.url, "http://")) {
        result.curlCode = CURLE_UNSUPPORTED_PROTOCOL;
        result.error = "not an http:// or https:// address: " + request.url;
        return result;
    }
    InitCurlOnce();
    CurlEasyPtr curl(curl_easy_init());
    if (!curl) {
        result.curlCode = CURLE_FAILED_INIT;
        result.error = "curl_easy_init failed";
        return result;
    }
    curl_slist* list = curl_slist_append(nullptr, ("Content-Type: " + request.contentType).c_str());
    // No "Expect: 100-continue" for larger bodies: some servers never answer it, which costs
    // a second per request.
    if (curl_slist* longer = list ? curl_slist_append(list, "Expect:") : nullptr) list = longer;
    // If an append failed, the list keeps what was built so far. If the first one failed, no
    // headers are sent.
    CurlSlistPtr headers(list);
    Answer answer{&result.body, request.maxAnswerBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    // The same value limits connecting and stalling, not the whole transfer. At 30 seconds, the
    // transfer stops when it sends under 1 byte per second for 30 seconds, and a slow steady
    // answer can run longer.
    const long seconds = static_cast<long>(request.timeout.count());

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may upgrade to https but never leave it.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // The method stays POST across 301, 302 and 303 redirects instead of becoming GET.
    curl_easy_setopt(c, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl reads the body in place, so request must stay alive until curl_easy_perform returns.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (!request.userAgent.empty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
    // Added to the system's authorities (kept in CAPATH), not in place of them.
    if (!request.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
    // NOSIGNAL keeps curl from using signals for timeouts, which matters when several threads
    // post.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(c);
    result.curlCode = code;
    long status = 0;
    // The status is read even after a failure, and stays 0 when no answer came.
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) result.status = status;
    // Cancellation is checked first, then the size limit, because that limit shows up as a write
    // error. Any other curl failure comes last.
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = "cancelled";
    } else if (answer.tooLarge) {
        result.error =
            "the answer is larger than " + std::to_string(request.maxAnswerBytes) + " bytes";
    } else if (code != CURLE_OK) {
        result.error = errorText[0] ? errorText : curl_easy_strerror(code);
        // curl calls a silent server "too slow"; say plainly that it did not answer in time.
        if (code == CURLE_OPERATION_TIMEDOUT) result.error = "timed out (" + result.error + ")";
    }
    return result;
}

// Returns empty text on success. Otherwise it prefers curl's error, then the HTTP status.
std::string HttpFailureText(const HttpResult& result) {
    if (result.Succeeded()) return {};
    if (!result.error.empty()) return result.error;
    if (result.status == 0) return "the server sent no status";
    return "the server answered with status " + std::to_string(result.status);
}
