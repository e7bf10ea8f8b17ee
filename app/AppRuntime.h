#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DatabaseLogs.h"
#include "platform/secrets/SecretStore.h"
#include "session/Session.h"

// What the desktop program and the headless mode both run on: the settings loaded, the session
// (and the snapshot the window compares it with) as the rules' lookup, the secret stores of the
// session and of the data sources, and the database logs; and the orderly end that stops the
// hosts and waits for every thread the program started.
//
// A face makes one on its main thread once it can start (after its own checks and sinks), and
// only that thread calls it. Keep it until the process ends (a static): a collector or a
// notification that outlives the waits still finds its session and its logs.
class AppRuntime {
public:
    AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    CSession& Session() { return m_session; }
    CSession& Snapshot() { return m_snapshot; }
    DatabaseLogs& Logs() { return m_logs; }

    // Closes the session (its running hosts stop and delete themselves), waits up to 5 s for
    // the collectors and 10 s for the notifications, with waitForLogs up to 5 s more for the
    // database writers to write what is queued (a run that ends on its own), and stops the
    // logs. Returns what did not end in time, a sentence each, for a face that can print them.
    std::vector<std::string> Shutdown(bool waitForLogs);

    // Why this machine cannot run the program (its performance data cannot be read); nothing
    // when it can. Asked before the runtime is made: the probe needs no loaded settings.
    static std::optional<std::string> MachineProblem();

private:
    CSession m_snapshot;
    CSession m_session{&m_snapshot};
    std::unique_ptr<ISecretStore> m_secrets;
    DatabaseLogs m_logs;  // last: its notices of dropped entries reach the session's hosts
};
