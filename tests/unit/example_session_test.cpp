// The example session of the README: it watches this machine with a rule that fires only when
// the user makes it (a busy loop on the first processor), never on its own every few seconds.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support/SessionCollector.h"

namespace {

TEST(ExampleSession, ItsRuleFiresOnDemandOnly) {
    std::ifstream in(ORVANE_FIXTURES "/../../examples/this-machine.orv", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    SessionCollector session;
    ASSERT_EQ(ReadSessionDocument(text, session), SessionReadResult::Read);

    ASSERT_EQ(session.hosts.size(), 1u);
    const CHost& host = *session.hosts[0];
    EXPECT_EQ(host.GetHost(), "localhost");
    EXPECT_EQ(host.m_bTriggersActive, 1);

    // Every rule is a processor load well above what an idle machine shows, held for a
    // while: values such as the process count hold on every machine all the time.
    ASSERT_FALSE(session.rules.empty());
    for (const CRule& rule : session.rules) {
        EXPECT_EQ(rule.m_nResourceKind, RK_CPU) << rule.m_strText;
        EXPECT_EQ(rule.m_nCounter, CPULOAD) << rule.m_strText;
        EXPECT_EQ(rule.m_nDirection, 0) << rule.m_strText;
        EXPECT_GE(rule.m_nThreshold, 80u) << rule.m_strText;
        EXPECT_GE(rule.m_nDurationSeconds, 5) << rule.m_strText;
    }
    // Watched on the first processor alone, so one busy loop pinned to it trips the rule on a
    // machine of any size.
    ASSERT_EQ(host.m_arrTriggers.size(), 1u);
    EXPECT_EQ(host.m_arrTriggers[0].m_nResourceKind, RK_CPU);
    EXPECT_EQ(host.m_arrTriggers[0].m_nResourceIndex, 1);
    EXPECT_EQ(host.m_arrTriggers[0].m_strRuleId, session.rules[0].m_strId);

    // Tray notices only: no sound, no mail.
    EXPECT_EQ(host.m_notification.m_bVisual, 1);
    EXPECT_EQ(host.m_notification.m_bAudio, 0);
    EXPECT_EQ(host.m_notification.m_bEmail, 0);
}

}  // namespace
