#include "app/AppRuntime.h"

#include <chrono>

#include "config/Settings.h"
#include "engine/Pdh.h"
#include "platform/odbc/OdbcDataSourceConfig.h"
#include "rules/Notification.h"
#include "rules/RuleList.h"

using namespace std::chrono_literals;

AppRuntime::AppRuntime() {
    AppSettings().Load();
    SetRuleLookup(&m_session);
    m_secrets = OpenSecretService();
    m_session.SetSecretStore(m_secrets.get());
    // Data source passwords for the log connections, on a service connection of their own.
    SetDataSourcePasswordStore(OpenSecretService());
    // Before any host exists, so every host's log hands its events to the application log.
    m_logs.Start(m_session);
}

std::vector<std::string> AppRuntime::Shutdown(bool waitForLogs) {
    std::vector<std::string> late;
    m_session.Close();
    if (!CPDH::WaitForAllThreads(5s)) late.push_back("some hosts did not disconnect in time");
    if (!WaitForNotificationThreads(10s)) late.push_back("a notification was still being sent");
    if (waitForLogs && !m_logs.WaitUntilWritten(5s)) {
        late.push_back("some log entries could not be written to the database");
    }
    m_logs.Stop();
    return late;
}

std::optional<std::string> AppRuntime::MachineProblem() {
    const auto& env = AppSettings().m_env;
    if (env.m_bPdh) return std::nullopt;
    return env.m_strPdhProblem;
}
