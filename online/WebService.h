#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "platform/http/HttpPost.h"

// Where the product's web server is and how to talk to it. The base address is a build value
// (ORVANE_WEB_BASE) that the setting "WebBase" (section Online) overrides; empty means this
// build has no web server and nothing is sent anywhere.
struct WebConfig {
    std::string base;    // scheme and host, maybe a path prefix; no trailing '/'
    std::string caFile;  // the setting "WebCAFile"
    std::chrono::seconds timeout{30};

    bool HasServer() const { return !base.empty(); }
};

// The base address of this build, as given to CMake.
std::string BuiltInWebBase();
// The support mail address of this build (ORVANE_SUPPORT_EMAIL); may be empty.
std::string SupportMailAddress();

// https:// is the normal scheme: a base without one gets it, and http:// stays only when the
// base says so. Trailing slashes go. Empty for an empty base; sets error (naming the value) for
// any other scheme or a base without a host.
std::string NormalizeWebBase(const std::string& base, std::string* error = nullptr);

// From the settings object and the build. A base that is not valid leaves the config without
// a server and says why in error.
WebConfig CurrentWebConfig(std::string* error = nullptr);

// The address of a page for the user's browser: base, path, "?Application=Orvane&Version=1.0.1".
std::string BrowserLink(const WebConfig& config, const std::string& path);

// A form POST of body to base + path, with the program's user agent.
HttpRequest WebRequest(const WebConfig& config, const std::string& path, std::string body,
                       const std::atomic<bool>* cancel = nullptr);

// Whether a request to the server can be tried: always for a server on this machine,
// otherwise when the machine is connected to the internet.
bool IsWebServerReachable(const WebConfig& config);

inline constexpr const char* kUpdatePath = "/cgi-bin/CheckForUpdates.cgi";
inline constexpr const char* kFeedbackPath = "/cgi-bin/Feedback.cgi";
inline constexpr const char* kDocumentationPath = "/cgi-bin/OnlineDocumentation.cgi";
// "Orvane/1.0.1": product name and program version.
std::string UserAgent();

// What a command says when it cannot reach the server.
inline constexpr const char* kNotConnectedText =
    "You need to be connected to the internet for this to work.";
inline constexpr const char* kNoWebServerText =
    "This build of Orvane has no update server. An administrator can name one as the text "
    "value WebBase in the settings section Online.";
// What Feedback says without a server: feedback has nowhere to go, not updates.
inline constexpr const char* kNoFeedbackServerText =
    "This build of Orvane has no web server to send feedback to. An administrator can name one "
    "as the text value WebBase in the settings section Online.";
