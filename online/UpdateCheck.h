#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "online/WebService.h"
#include "online/WebWorker.h"

// "Application=Orvane&Version=1.0.1&LicenseID=0": the body of every update request.
std::string UpdateRequestBody();

// The text between <LATEST> and the next </LATEST> of the upper-cased answer, white space
// trimmed; nullopt when either tag is missing.
std::optional<std::string> FindLatestVersion(const std::string& answer);

// Whether the weekly check is due: the difference is taken as an unsigned 32-bit number, so a
// last check in the future (a clock set back) counts as due as well.
bool IsUpdateCheckDue(uint32_t lastCheck, uint32_t now);
inline constexpr uint32_t kUpdateCheckPeriod = 7 * 24 * 60 * 60;

// "LastUpdateCheck" under the Info key: seconds since 1970 of the last answered check, 0 when
// none is stored.
uint32_t ReadLastUpdateCheck();
void WriteLastUpdateCheck(uint32_t when);

enum class UpdateAnswer {
    Failed,     // no answer, or not a 2xx answer: nothing written
    UpToDate,   // the server names this version
    Offered,    // the server names another version (older ones too: only equality counts)
    NoVersion,  // a 2xx answer without the tags
};

struct UpdateCheckResult {
    UpdateAnswer answer = UpdateAnswer::Failed;
    std::string latest;  // the version named, upper case
    std::string error;   // why it failed
};

// One check against the server, whatever the date; on any 2xx answer "LastUpdateCheck"
// becomes the current time. Blocks; any thread.
UpdateCheckResult CheckForUpdates(const WebConfig& config,
                                  const std::atomic<bool>* cancel = nullptr);

// The check at start-up: at most one worker, started only when the check is due, the build
// has a server and the server is reachable. The worker calls onOffered (on its own thread)
// when another version is offered; it never calls back after Stop() or destruction.
// Owned by the user-interface thread.
class CWeeklyUpdateCheck {
public:
    enum class Start { NotDue, NoServer, NotConnected, Started };

    // now: the current time in seconds since 1970.
    Start StartIfDue(const WebConfig& config, uint32_t now,
                     std::function<void(const std::string& latest)> onOffered);
    // Waits for the worker to end by itself (tests).
    void Wait() { m_worker.Wait(); }
    void Stop() { m_worker.Stop(); }

private:
    CWebWorker m_worker;
};
