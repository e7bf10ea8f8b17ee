/*
 * Asks the web server whether another version exists and remembers when it last got an answer.
 * CheckForUpdates posts the fixed body from UpdateRequestBody and stamps the current time under
 * HKEY_CURRENT_USER on any successful answer. It then pulls the version out with FindLatestVersion
 * and compares it with the program's own. CWeeklyUpdateCheck reads that stamp first and hands the
 * check to its worker thread only when it is due; the worker reports an offered version through
 * the callback.
 */
#include "online/UpdateCheck.h"

#include <ctime>

#include "config/ProductInfo.h"
#include "config/Registry.h"
#include "config/Settings.h"
#include "online/OnlineText.h"

std::string UpdateRequestBody() {
    return std::string("Application=") + kProductName + "&Version=" + kProgramVersion +
           "&LicenseID=0";
}

std::optional<std::string> FindLatestVersion(const std::string& answer) {
    // Upper-casing makes the tag search case-blind and also upper-cases the returned version,
    // which is why CheckForUpdates upper-cases kProgramVersion before comparing.
    const std::string text = UpperAscii(answer);
    static const std::string open = "<LATEST>", close = "</LATEST>";
    const auto begin = text.find(open);
    if (begin == std::string::npos) return std::nullopt;
    const auto end = text.find(close, begin + open.size());
    if (end == std::string::npos) return std::nullopt;
    return TrimmedText(text.substr(begin + open.size(), end - begin - open.size()));
}

bool IsUpdateCheckDue(uint32_t lastCheck, uint32_t now) {
    // Example: when nothing is stored, lastCheck is 0, so for any current time past 604800 seconds
    // the check is due at once.
    return static_cast<uint32_t>(now - lastCheck) >= kUpdateCheckPeriod;
}

uint32_t ReadLastUpdateCheck() {
    CRegistry reg;
    reg.Create(HKEY_CURRENT_USER, kInfoKeyPattern, kCompanyKey, kProductName);
    uint32_t when = 0;
    reg.ReadDword("LastUpdateCheck", when, 0);
    return when;
}

void WriteLastUpdateCheck(uint32_t when) {
    CRegistry reg;
    reg.Create(HKEY_CURRENT_USER, kInfoKeyPattern, kCompanyKey, kProductName);
    reg.WriteDword("LastUpdateCheck", when);
}

UpdateCheckResult CheckForUpdates(const WebConfig& config, const std::atomic<bool>* cancel) {
    UpdateCheckResult result;
    if (!config.HasServer()) {
        result.error = kNoWebServerText;
        return result;
    }
    const HttpResult http = HttpPost(WebRequest(config, kUpdatePath, UpdateRequestBody(), cancel));
    if (!http.Succeeded()) {
        result.error = HttpFailureText(http);
        return result;
    }
    // Any 2xx answer counts as a check, tags or not, so the next one is a week away.
    WriteLastUpdateCheck(static_cast<uint32_t>(std::time(nullptr)));
    const auto latest = FindLatestVersion(http.body);
    if (!latest) {
        result.answer = UpdateAnswer::NoVersion;
        result.error = "the server's answer names no version";
        return result;
    }
    result.latest = *latest;
    result.answer =
        *latest == UpperAscii(kProgramVersion) ? UpdateAnswer::UpToDate : UpdateAnswer::Offered;
    return result;
}

CWeeklyUpdateCheck::Start CWeeklyUpdateCheck::StartIfDue(
    const WebConfig& config, uint32_t now,
    std::function<void(const std::string& latest)> onOffered) {
    if (!IsUpdateCheckDue(ReadLastUpdateCheck(), now)) return Start::NotDue;
    if (!config.HasServer()) return Start::NoServer;
    // The cheap tests run first; the connection test runs only when a check would otherwise start.
    if (!IsWebServerReachable(config)) return Start::NotConnected;
    m_worker.Start([config, onOffered = std::move(onOffered)](const std::atomic<bool>& cancel) {
        const UpdateCheckResult result = CheckForUpdates(config, &cancel);
        // cancel is read again after the request, so a Stop() during the request never leads to a
        // call back.
        if (result.answer == UpdateAnswer::Offered && !cancel && onOffered)
            onOffered(result.latest);
    });
    return Start::Started;
}
