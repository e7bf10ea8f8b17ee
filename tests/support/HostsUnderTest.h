#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/Settings.h"
#include "engine/HostValues.h"
#include "engine/MachineConnector.h"

// The hosts a collector test creates, with settings fit for tests (one-second passes, minor
// errors ignored, debug traces, the real connectors, unknown host keys refused). At the end
// every host is stopped and deleted, a running one by its own thread, and the test waits for
// every collector thread to end.
class HostsUnderTest {
public:
    HostsUnderTest() {
        CSettings& s = AppSettings();
        s.m_nQueryInterval = 1;
        s.m_bIgnoreMinorErrors = 1;
        s.m_nLoggingLevel = 3;
        SetMachineConnector(nullptr);
        SetUnknownHostKeyPolicy(UnknownHostKeyPolicy::Refuse);
    }
    ~HostsUnderTest() {
        for (CHostValues* host : m_hosts) {
            if (!host->Disconnect(true)) delete host;
        }
        EXPECT_TRUE(CPDH::WaitForAllThreads(std::chrono::seconds(15)));
        SetUnknownHostKeyPolicy(UnknownHostKeyPolicy::Refuse);
    }
    HostsUnderTest(const HostsUnderTest&) = delete;
    HostsUnderTest& operator=(const HostsUnderTest&) = delete;

    template <typename Host = CHostValues>
    Host* New(const std::string& name, const std::string& user = {},
              const std::string& password = {}, bool login = false) {
        auto* host = new Host;
        host->Setup(name, user, password, login, false);
        m_hosts.push_back(host);
        return host;
    }

private:
    std::vector<CHostValues*> m_hosts;
};

// The end of a host's log (the errors alone when errorsOnly), to say why a wait ran out.
inline std::string LogTail(CPDH& host, bool errorsOnly = false) {
    auto entries = host.m_log.CopyEntries();
    std::string text;
    for (size_t i = entries.size() > 25 && !errorsOnly ? entries.size() - 25 : 0;
         i < entries.size(); ++i) {
        if (!errorsOnly || entries[i].nLevel == LOG_ERROR) text += entries[i].strText + "\n";
    }
    return text;
}
