/*
 * Checks that session documents composed from rules and hosts read back unchanged through a
 * collecting reader, and how reading treats newer versions, texts that are not sessions, NUL bytes
 * and missing host children. ComposeSessionDocument writes the document without its declaration,
 * so tests prepend kSessionHeader to get the whole file. ReadSessionDocument returns a result code
 * and hands each rule and host it reads to the reader.
 */
#include <memory>

#include <gtest/gtest.h>

#include "session/SessionFile.h"
#include "support/SessionCollector.h"

namespace {

using CollectingReader = SessionCollector;

// Prefixes the composed document with the XML declaration that the header holds.
std::string WithHeader(const std::string& document) {
    return kSessionHeader + document;
}

TEST(SessionFile, AnEmptySessionIsTheRootAlone) {
    EXPECT_EQ(WithHeader(ComposeSessionDocument({}, {})),
              "<?xml version=\"1.0\"?>\r\n<SESSION version=\"001\"/>\r\n");
}

TEST(SessionFile, RulesAndHostsComeBackEqual) {
    CRule rule;
    rule.Set(RK_NET, NETRECEIVE, 0, 500, 9, 1, 2, "0f8fad5b-d9cb-469f-a165-70867728950e");
    CHost a, b;
    // The password mixes UTF-8 with XML's special characters, so the round trip covers both.
    a.Setup("server1", "admin", "p\xc3\xa4ss<&>", true, false);
    a.m_bCheckAverage = 1;
    a.m_nSelComboNet = 2;
    a.SetSelComboProcesses(6);
    a.m_bTriggersActive = 1;
    a.AddTrigger(RK_NET, 2, rule.m_strId);
    a.AddTrigger(RK_NET, 0, "no-such-rule");  // kept; dropped when the triggers start
    a.m_notification.m_bEmail = 1;
    a.m_notification.m_strEmailAddress = "ops@example.org; Desk <desk@example.org>";
    b.Setup("10.0.0.7", "", "", false, false);

    std::string text = WithHeader(ComposeSessionDocument({rule}, {&a, &b}));
    CollectingReader reader;
    ASSERT_EQ(ReadSessionDocument(text, reader), SessionReadResult::Read);
    ASSERT_EQ(reader.rules.size(), 1u);
    EXPECT_TRUE(reader.rules[0] == rule);
    // Rule equality leaves the sentence out, so the sentence is compared on its own.
    EXPECT_EQ(reader.rules[0].m_strText, rule.m_strText);
    ASSERT_EQ(reader.hosts.size(), 2u);
    EXPECT_TRUE(*reader.hosts[0] == a);
    EXPECT_TRUE(*reader.hosts[1] == b);
    EXPECT_EQ(reader.hosts[0]->GetPassword(), "p\xc3\xa4ss<&>");
    EXPECT_EQ(reader.hosts[0]->GetProcessCounter(), 180);
    // An empty password is the stored form of one zero byte.
    EXPECT_NE(text.find("<PASSWORD>AA==</PASSWORD>"), std::string::npos);
    EXPECT_NE(text.find("<USERNAME/>"), std::string::npos);
    // Every line ends CR LF, and the file loads with other line ends as well.
    for (const std::string& ends : {std::string("\r\r\n"), std::string("\n")}) {
        std::string other;
        // Each CR LF pair is rewritten to the chosen ending; the extra increment skips the LF
        // already copied.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "\r\n") == 0) {
                other += ends;
                ++i;
            } else {
                other += text[i];
            }
        }
        CollectingReader again;
        // The result code is not checked here; the hosts coming back equal is what shows the file
        // loaded.
        ReadSessionDocument(other, again);
        ASSERT_EQ(again.hosts.size(), 2u);
        EXPECT_TRUE(*again.hosts[0] == a);
    }
}

// A version above 001 is reported as newer and nothing reaches the reader. Empty text, text that
// is not XML, another root element and unclosed XML are not sessions, and none of them hand over
// partial rules or hosts.
TEST(SessionFile, NewerVersionsAndOtherTextsAreNotSessions) {
    CollectingReader newer;
    EXPECT_EQ(ReadSessionDocument("<SESSION version=\"002\"><RULE/></SESSION>", newer),
              SessionReadResult::NewerVersion);
    EXPECT_TRUE(newer.rules.empty());
    for (const char* text : {"", "not xml", "<OTHER><RULE/></OTHER>", "<SESSION><RULE>"}) {
        CollectingReader reader;
        EXPECT_EQ(ReadSessionDocument(text, reader), SessionReadResult::NotSession) << text;
        EXPECT_TRUE(reader.rules.empty() && reader.hosts.empty()) << text;
    }
}

// Everything after the NUL byte, closing tags included, is ignored, yet the host is still read.
TEST(SessionFile, ATextEndsAtANulByte) {
    const std::string text =
        std::string("<SESSION><HOST><HOSTNAME>web") + '\0' + "hidden</HOSTNAME></HOST></SESSION>";
    CollectingReader reader;
    ReadSessionDocument(text, reader);
    ASSERT_EQ(reader.hosts.size(), 1u);
    EXPECT_EQ(reader.hosts[0]->GetHost(), "web");  // as it would be written back
}

TEST(SessionFile, AMissingChildRepeatsTheOneBefore) {
    // No COMBODISK: it reads COMBOCPU's text again. No HOSTNAME as first child: empty.
    const char* text =
        "<SESSION version=\"001\"><HOST><USERNAME>u</USERNAME><PASSWORD>AA==</PASSWORD>"
        "<LOGINACTIVE>0</LOGINACTIVE><CHECKAVERAGE>0</CHECKAVERAGE><COMBOCPU>3</COMBOCPU>"
        "<COMBONET>1</COMBONET><COMBOPROCESSES>x</COMBOPROCESSES></HOST></SESSION>";
    CollectingReader reader;
    ReadSessionDocument(text, reader);
    ASSERT_EQ(reader.hosts.size(), 1u);
    const CHost& host = *reader.hosts[0];
    EXPECT_EQ(host.GetHost(), "");
    EXPECT_EQ(host.m_nSelComboCpu, 3);
    EXPECT_EQ(host.m_nSelComboDisk, 3);
    EXPECT_EQ(host.m_nSelComboNet, 1);
    EXPECT_EQ(host.m_nSelComboProcesses, 0);      // not a number
    EXPECT_EQ(host.m_bTriggersActive, 0);         // repeats COMBOPROCESSES, not a number either
    EXPECT_EQ(host.m_notification.m_bVisual, 1);  // no NOTIFICATION: the defaults stand
}

}  // namespace
