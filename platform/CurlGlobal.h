#pragma once

#include <mutex>

#include <curl/curl.h>

// curl_global_init is not thread-safe, and the first transfer may start on any worker thread;
// every libcurl user calls this before its first easy handle.
inline void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
