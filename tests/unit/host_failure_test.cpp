#include <string>

#include <gtest/gtest.h>

#include "engine/HostStatusTexts.h"
#include "support/HostsUnderTest.h"
#include "support/StatusRecorder.h"

using namespace std::chrono_literals;

namespace {

struct FailureCase {
    std::string host;
    unsigned reconnectDelay;
    std::string step;    // the failure text of the step, with the retry; {host} as it is named
    std::string reason;  // part of what the collector ran into
};

// The window's log, hint and the headless mode's line all read one text: the step that failed
// and why, as the collector of that run found it.
TEST(HostFailureReason, JoinsTheFailedStepAndWhatTheCollectorRanInto) {
    StatusRecorder status;
    HostsUnderTest hosts;
    const FailureCase cases[] = {
        {"localhost:0", 0, "Failed to resolve address for host '{host}'.",
         "the port 0 is outside 1-65535"},
        // Nothing listens on port 1: reached, refused; the retry sits between the two.
        {"127.0.0.1:1", 30, "Failed to connect to host '{host}'.\nRetrying in 30 seconds.",
         "Connection refused"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.host);
        CHostValues* host = hosts.New(c.host);
        host->m_nReconnectDelay = c.reconnectDelay;
        host->StartThread(CM_MONITOR);
        ASSERT_TRUE(status.WaitFor(host, HS_FAILED, 20s)) << LogTail(*host);

        std::string step = c.step;
        step.replace(step.find("{host}"), 6, host->GetHost());
        const std::string lines = HostFailureReason(*host, "\n");
        ASSERT_EQ(lines.rfind(step + "\n", 0), 0u) << lines;
        const std::string reason = lines.substr(step.size() + 1);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        // The same reason is in the host's log, where the collector said it.
        EXPECT_NE(LogTail(*host, true).find(reason), std::string::npos) << LogTail(*host, true);

        std::string line = step + " " + reason;
        for (char& ch : line) {
            if (ch == '\n') ch = ' ';
        }
        EXPECT_EQ(HostFailureReason(*host), line);
    }
}

}  // namespace
