#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/HeadlessOptions.h"
#include "engine/ProcessColumns.h"

namespace {

// What the options ask for, in one line a table can hold; defaults are left out.
std::string Describe(const HeadlessOptions& o) {
    std::string text = "hosts=";
    for (std::size_t i = 0; i < o.hosts.size(); ++i) text += (i ? "," : "") + o.hosts[i];
    if (!o.sessionFile.empty()) text += " session=" + o.sessionFile;
    if (o.once) text += " once";
    if (o.quiet) text += " quiet";
    if (o.average) text += " average";
    if (o.instances) text += " instances";
    if (o.processes) text += " processes=" + std::to_string(o.processes);
    if (o.column != 1) {
        text += " column=" + std::string(kProcessColumns[std::size_t(o.column)].name);
    }
    if (!o.userName.empty()) text += " user=" + o.userName;
    if (o.acceptNewHostKeys) text += " accept-keys";
    for (const auto& [rule, instance] : o.rules) {
        text += " rule=" + std::to_string(rule.m_nCounter) + "@" + std::to_string(instance);
    }
    if (o.audio) text += " audio";
    if (!o.email.empty()) text += " email=" + o.email;
    if (o.historySeconds) text += " history=" + std::to_string(o.historySeconds);
    if (o.metricsAddress) text += " metrics=" + o.metricsAddress->Text();
    return text;
}

struct Case {
    std::vector<std::string> args;  // after "--headless", which may stand anywhere
    std::string expected;           // Describe() of the options, or the one-line error
};

TEST(HeadlessOptions, ReadsEveryOption) {
    const Case cases[] = {
        {{}, "hosts=localhost"},
        {{"web", "--once", "db:2222"}, "hosts=web,db:2222 once"},
        // A session file by its extension (any case) or a '/', or the last session; hosts
        // given beside it join it, and without hosts the local machine is not added.
        {{"night.ORV", "extra"}, "hosts=extra session=night.ORV"},
        {{"/i"}, "hosts= session=/i"},
        {{"./sessions/lab"}, "hosts= session=./sessions/lab"},
        {{"--quiet", "--average", "--instances"}, "hosts=localhost quiet average instances"},
        {{"--processes", "100000", "--column", "io total"},
         "hosts=localhost processes=100000 column=IO Total"},
        {{"--history", "1"}, "hosts=localhost history=1"},
        {{"--history", "86400"}, "hosts=localhost history=86400"},
        {{"--user", "admin", "--accept-new-host-keys", "srv"}, "hosts=srv user=admin accept-keys"},
        {{"--rule", "CPULOAD above 90% for 10 seconds", "--rule",
          "NETRECEIVE above 500kB/s for 1 hour on 1", "--audio", "--email", "a@x; b@y"},
         "hosts=localhost rule=0@0 rule=9@1 audio email=a@x; b@y"},
        {{"--metrics-listen", "9464"}, "hosts=localhost metrics=127.0.0.1:9464"},
        {{"--metrics-allow-remote", "--metrics-listen", "0.0.0.0:9464"},
         "hosts=localhost metrics=0.0.0.0:9464"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--headless");
        std::string error;
        auto options = ParseHeadlessOptions(args, error);
        ASSERT_TRUE(options) << c.expected << ": " << error;
        EXPECT_EQ(Describe(*options), c.expected);
    }
}

// Every mistake is one line that names the value at fault, so the caller can print it above
// a pointer to --help instead of burying it under the whole usage.
TEST(HeadlessOptions, MistakesNameTheBadValueInOneLine) {
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"web", "-x"}, "unknown option '-x'"},
        {{"a.orv", "web", "b.orv"}, "one session at a time, not 'b.orv'"},
        {{"/i", "/tmp/x"}, "one session at a time, not '/tmp/x'"},
        {{"--history", "0"}, "--history takes seconds from 1 to 86400, not '0'"},
        {{"--history", "86401"}, "--history takes seconds from 1 to 86400, not '86401'"},
        {{"--history", "1h"}, "--history takes seconds from 1 to 86400, not '1h'"},
        {{"--history", ""}, "--history takes seconds from 1 to 86400, not ''"},
        {{"--history", "99999999999999999999"},
         "--history takes seconds from 1 to 86400, not '99999999999999999999'"},
        {{"--processes", "x"}, "--processes takes a count from 1 to 100000, not 'x'"},
        {{"--processes", "0"}, "--processes takes a count from 1 to 100000, not '0'"},
        {{"--processes", "100001"}, "--processes takes a count from 1 to 100000, not '100001'"},
        {{"--column", "Nope"}, "unknown process column 'Nope'"},
        {{"--user"}, "--user needs a value"},
        {{"web", "--email"}, "--email needs a value"},
        {{"--metrics-listen"}, "--metrics-listen needs a value"},
        {{"--metrics-listen", "0.0.0.0:9464"},
         "--metrics-listen '0.0.0.0:9464' is not a loopback address; the metrics name the "
         "watched hosts and have no password, so other machines are served only with "
         "--metrics-allow-remote"},
        {{"--metrics-allow-remote"}, "--metrics-allow-remote goes with --metrics-listen"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--headless");
        std::string error;
        EXPECT_FALSE(ParseHeadlessOptions(args, error)) << c.expected;
        EXPECT_EQ(error, c.expected);
    }
    // The reason of a rule comes from the rule parser; the option and the text lead it.
    std::string error;
    EXPECT_FALSE(ParseHeadlessOptions({"--headless", "--rule", "CPULOAD sideways"}, error));
    EXPECT_EQ(error.rfind("--rule 'CPULOAD sideways': ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("--rule 'CPULOAD sideways': ").size());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

}  // namespace
