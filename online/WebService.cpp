/*
 * Turns the setting or the build value into a WebConfig and builds requests, browser links and the
 * user agent from it. CurrentWebConfig passes the base through NormalizeWebBase, so any refused
 * base leaves it empty and the config without a server. WebRequest and BrowserLink append a path
 * straight to the base, which is why normalization strips trailing slashes.
 */
#include "online/WebService.h"

#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "online/OnlineText.h"
#include "platform/NetworkState.h"

#ifndef ORVANE_WEB_BASE_VALUE
#define ORVANE_WEB_BASE_VALUE ""
#endif
#ifndef ORVANE_SUPPORT_EMAIL_VALUE
#define ORVANE_SUPPORT_EMAIL_VALUE ""
#endif

namespace {

// The host of a normalized base: between "://" and the port or path; brackets kept off.
std::string HostOf(const std::string& base) {
    std::string rest = base.substr(base.find("://") + 3);
    rest = rest.substr(0, rest.find('/'));
    if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') return rest.substr(1, rest.find(']') - 1);
    return rest.substr(0, rest.find(':'));
}

}  // namespace

std::string BuiltInWebBase() {
    return ORVANE_WEB_BASE_VALUE;
}

std::string SupportMailAddress() {
    return ORVANE_SUPPORT_EMAIL_VALUE;
}

std::string UserAgent() {
    return std::string(kProductName) + "/" + kProgramVersion;
}

std::string NormalizeWebBase(const std::string& given, std::string* error) {
    std::string base = TrimmedText(given);
    if (base.empty()) return {};
    const auto scheme = base.find("://");
    if (scheme == std::string::npos) {
        base = "https://" + base;
    } else {
        const std::string name = LowerAscii(base.substr(0, scheme));
        if (name != "http" && name != "https") {
            if (error) *error = "the web base '" + given + "' is neither http:// nor https://";
            return {};
        }
        base = name + base.substr(scheme);
    }
    while (base.size() > 8 && base.back() == '/') base.pop_back();
    bool clean = !HostOf(base).empty();
    // Space, control characters, '?' and '#' are refused because paths and "?Application=" are
    // appended to the base.
    for (unsigned char c : base) clean = clean && c > 0x20 && c != 0x7f && c != '?' && c != '#';
    if (!clean) {
        if (error) *error = "the web base '" + given + "' is not a web address";
        return {};
    }
    return base;
}

WebConfig CurrentWebConfig(std::string* error) {
    std::string base = AppSettings().m_strWebBase.Get();
    if (TrimmedText(base).empty()) base = BuiltInWebBase();
    WebConfig config;
    config.base = NormalizeWebBase(base, error);
    config.caFile = TrimmedText(AppSettings().m_strWebCAFile.Get());
    return config;
}

std::string BrowserLink(const WebConfig& config, const std::string& path) {
    return config.base + path + "?Application=" + kProductName + "&Version=" + kProgramVersion;
}

HttpRequest WebRequest(const WebConfig& config, const std::string& path, std::string body,
                       const std::atomic<bool>* cancel) {
    HttpRequest request;
    request.url = config.base + path;
    request.body = std::move(body);
    request.userAgent = UserAgent();
    request.caFile = config.caFile;
    request.timeout = config.timeout;
    request.cancel = cancel;
    return request;
}

bool IsWebServerReachable(const WebConfig& config) {
    const std::string host = LowerAscii(HostOf(config.base));
    // Loopback hosts skip the network state, so a local server works offline; only "localhost",
    // "127." addresses and "::1" count.
    if (host == "localhost" || host.rfind("127.", 0) == 0 || host == "::1") return true;
    return IsConnectedToInternet();
}
