// Feedback against the test web server: the exact bytes sent, the values the server decodes
// from them, and the three outcomes.
#include <gtest/gtest.h>

#include "online/Feedback.h"
#include "support/TempDir.h"
#include "support/TestHttpd.h"

namespace {

// The value of "name" in the server's flat JSON object of strings (no escapes but \").
std::string JsonValue(const std::string& json, const std::string& name) {
    // The key pattern expects exactly one space after the colon, which is how the server writes
    // its object.
    const std::string key = "\"" + name + "\": \"";
    auto at = json.find(key);
    // "<missing>" cannot be confused with a field whose value is empty.
    if (at == std::string::npos) return "<missing>";
    std::string value;
    for (at += key.size(); at < json.size() && json[at] != '"'; ++at) {
        // A backslash escape adds the next character as it is, except that n becomes a newline.
        if (json[at] == '\\' && at + 1 < json.size()) {
            ++at;
            value += json[at] == 'n' ? '\n' : json[at];
            continue;
        }
        value += json[at];
    }
    return value;
}

class Feedback : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.Load(error)) << error;
    }
    WebConfig Config(const std::string& base) const {
        // The two-second timeout is what ends the "silent" case with a timeout.
        return WebConfig{base, server.caFile, std::chrono::seconds(2)};
    }
    TestHttpd server;
};

TEST_F(Feedback, ServerDecodesExactlyWhatWasTyped) {
    // The text includes characters that are reserved in form encoding, a newline, multi-byte
    // characters and 3000 '=' signs, so escaping and long bodies are both exercised.
    const FeedbackForm form{"A bug", "Annoying", "Both at home and work", "me+you&co=1@example.org",
                            "100% sure: a & b = c\nline two: gr\xC3\xBC\xC3\x9F"
                            "e \xE2\x82\xAC\n" +
                                std::string(3000, '=')};
    const SystemIdentity system = CurrentSystemIdentity();
    const std::string body = FeedbackBody(form, system);
    // The same body goes once over plain HTTP and once over TLS, checked against the server's CA
    // file.
    for (const std::string& base : {server.Base("record"), server.TlsBase("record")}) {
        const FeedbackResult result = SendFeedback(Config(base), body);
        ASSERT_EQ(result.outcome, FeedbackOutcome::Sent) << base << ": " << result.text;
        std::string sent, json;
        ASSERT_TRUE(server.LastRecord(sent, json));
        // The bytes the server received must equal the body exactly, and the server's decoded
        // fields must match the typed values.
        EXPECT_EQ(sent, body) << base;
        // Besides the typed fields, the decoded record has to carry the fixed application fields,
        // the system identity and the request headers.
        const std::pair<const char*, std::string> decoded[] = {
            {"about", form.about},
            {"problem", form.problem},
            {"used", form.used},
            {"email", form.email},
            {"comment", form.comment},
            {"app_name", "Orvane"},
            {"app_version", "1.0.1"},
            {"ostype", "Linux"},
            {"version", system.version},
            {"build", system.build},
            {"langid", system.langid},
            {"additional", system.additional},
            {"Content-Type", "application/x-www-form-urlencoded"},
            {"User-Agent", "Orvane/1.0.1"},
        };
        for (const auto& [name, value] : decoded) EXPECT_EQ(JsonValue(json, name), value) << name;
    }
}

TEST_F(Feedback, FailuresSayWhy) {
    struct Case {
        std::string base;
        FeedbackOutcome outcome;
        std::string text;
    };
    const Case cases[] = {
        {server.Base("status500"), FeedbackOutcome::NoSuccess, "status 500"},
        {server.Base("silent"), FeedbackOutcome::TransferError, "timed out"},
        {"http://127.0.0.1:1", FeedbackOutcome::TransferError, "connect"},
        {"", FeedbackOutcome::TransferError, "has no web server to send feedback to"},
    };
    for (const Case& c : cases) {
        const FeedbackResult result = SendFeedback(Config(c.base), "comment=x");
        EXPECT_EQ(result.outcome, c.outcome) << c.base << ": " << result.text;
        EXPECT_NE(result.text.find(c.text), std::string::npos) << c.base << ": " << result.text;
    }
}

}  // namespace
