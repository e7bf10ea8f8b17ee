/*
 * Sends real mail through SendMail, mostly to the local test SMTP server, and checks what the
 * server stored: the envelope, the decoded subject and body, and how the raw message handles lines
 * starting with a dot. Each test builds its request with RequestTo and tags its addresses with a
 * random number, so FindMessage finds only this test's message. Failures are checked by stage and
 * curl code: server refusals at each step, an untrusted STARTTLS certificate, a closed and a
 * silent LocalSocket, and addresses rejected before any connection.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mail/SmtpClient.h"
#include "support/LocalSocket.h"
#include "support/TempDir.h"
#include "support/TestSmtpd.h"

namespace {

// The curl error codes these tests expect in SmtpResult::curlCode.
const int kCurleCouldntConnect = 7;
const int kCurleOperationTimedOut = 28;
const int kCurlePeerFailedVerification = 60;

std::string UniqueTag() {
    // A fresh random_device seed for each call, so tags differ between runs and between threads.
    std::mt19937_64 engine{std::random_device{}()};
    return std::to_string(engine());
}

// Sets only the server, port and message; the timeout keeps its default unless a test changes it.
SmtpRequest RequestTo(int port, const std::string& recipients) {
    SmtpRequest r;
    r.server = "127.0.0.1";
    r.port = port;
    r.message.from = {kMailSenderName, kMailSenderAddress};
    r.message.to = ParseRecipientList(recipients);
    r.message.subject = "Test";
    r.message.body = "Test";
    return r;
}

TEST(SmtpSend, MessageArrivesWhole) {
    TestSmtpd smtpd;
    std::string error;
    ASSERT_TRUE(smtpd.Load(error)) << error;

    const std::string tag = UniqueTag();
    const std::string ops = "ops+" + tag + "@example.test";
    const std::string jorg = "j+" + tag + "@example.test";
    SmtpRequest r = RequestTo(smtpd.port, "Ops Team <" + ops + ">; J\xc3\xb6rg <" + jorg + ">,");
    // The subject is long and non-ASCII, so it is split into several encoded words. It also holds
    // '=', '?' and '_', which Q encoding must escape.
    r.message.subject =
        "\xc3\x9c"
        "berlast on server1: CPU = 97% ? (_x_) \xe2\x82\xac" +
        std::string(60, 'S');
    // The body has lines that start with a dot, a line made of one dot, which would end the data
    // unless doubled, a trailing space, and a line longer than 76 characters.
    r.message.body =
        "Resource 'CPU #0' triggered.\r\n"
        ".hidden line that starts with a dot\r\n"
        ".\r\n"
        "..two dots\r\n"
        "cost = 5 \xe2\x82\xac, trailing space \r\n" +
        std::string(150, 'L') + "\r\nend";

    SmtpResult result = SendMail(r);
    ASSERT_TRUE(result.Ok()) << SmtpFailureText(result, r.server, r.port) << " " << result.text;

    std::string base = smtpd.FindMessage(ops);
    ASSERT_FALSE(base.empty()) << "no stored message for " << ops;
    // The envelope file lists the sender first, then each recipient in order, one per line.
    EXPECT_EQ(ReadFileText(base + ".rcpt"),
              std::string(kMailSenderAddress) + "\n" + ops + "\n" + jorg + "\n");
    // The subject and body files hold the text as the server decoded it, which must equal the
    // input byte for byte.
    EXPECT_EQ(ReadFileText(base + ".subject"), r.message.subject);
    EXPECT_EQ(ReadFileText(base + ".body"), r.message.body);
    // The server removed exactly the dots that curl added.
    std::string raw = ReadFileText(base + ".eml");
    EXPECT_NE(raw.find("\r\n.hidden line"), std::string::npos);
    EXPECT_NE(raw.find("\r\n.\r\n..two dots\r\n"), std::string::npos);
}

TEST(SmtpSend, ServerRefusalsMapToTheirStage) {
    TestSmtpd smtpd;
    std::string error;
    ASSERT_TRUE(smtpd.Load(error)) << error;
    const struct {
        const char* recipient;  // the test server fails the step this names
        SmtpStage stage;
        bool stored;
    } cases[] = {
        {"reject-rcpt", SmtpStage::Send, false},
        {"reject-data", SmtpStage::Send, false},
        {"fail-quit", SmtpStage::Disconnect, true},
    };
    // The recipient's name tells the server which step to fail. A refused recipient or refused
    // data fails at Send and stores nothing. A failed QUIT still stores the message but is
    // reported as Disconnect.
    for (const auto& c : cases) {
        const std::string address = std::string(c.recipient) + "+" + UniqueTag() + "@x.test";
        SmtpResult result = SendMail(RequestTo(smtpd.port, "ok@x.test; " + address));
        EXPECT_EQ(result.stage, c.stage) << c.recipient << ": " << result.text;
        EXPECT_EQ(!smtpd.FindMessage(address).empty(), c.stored) << c.recipient;
    }
}

TEST(SmtpSend, ThreadsSendAtOnce) {
    TestSmtpd smtpd;
    std::string error;
    ASSERT_TRUE(smtpd.Load(error)) << error;
    std::vector<std::string> addresses;
    for (int i = 0; i < 4; ++i) addresses.push_back("t" + UniqueTag() + "@x.test");
    // Each thread writes only its own slot, so the results need no lock; they are read only after
    // every join.
    std::vector<SmtpResult> results(addresses.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < addresses.size(); ++i) {
        threads.emplace_back(
            [&, i] { results[i] = SendMail(RequestTo(smtpd.port, addresses[i])); });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_TRUE(results[i].Ok()) << results[i].text;
        EXPECT_FALSE(smtpd.FindMessage(addresses[i]).empty()) << addresses[i];
    }
}

// STARTTLS is taken when offered, and a certificate that does not verify ends the dialogue
// before any mail is given away in the clear.
TEST(SmtpSend, UntrustedStartTlsIsAConnectFailure) {
    TestSmtpd smtpd;
    std::string error;
    ASSERT_TRUE(smtpd.Load(error)) << error;
    const std::string address = "tls+" + UniqueTag() + "@x.test";
    // The server on tlsPort offers STARTTLS with a certificate that does not verify.
    SmtpResult result = SendMail(RequestTo(smtpd.tlsPort, address));
    EXPECT_EQ(result.stage, SmtpStage::Connect) << result.text;
    EXPECT_EQ(result.curlCode, kCurlePeerFailedVerification) << result.text;
    EXPECT_TRUE(smtpd.FindMessage(address).empty());
}

TEST(SmtpSend, ClosedPortIsAConnectFailure) {
    // The test expects a refused connection on this socket's port.
    LocalSocket closed(false);
    SmtpRequest r = RequestTo(closed.Port(), "ops@example.test");
    SmtpResult result = SendMail(r);
    EXPECT_EQ(result.stage, SmtpStage::Connect);
    EXPECT_EQ(result.curlCode, kCurleCouldntConnect);
    EXPECT_EQ(
        SmtpFailureText(result, "127.0.0.1", closed.Port()),
        "Failed to connect to SMTP server (127.0.0.1:" + std::to_string(closed.Port()) + ").");
}

TEST(SmtpSend, SilentServerIsGivenUp) {
    LocalSocket silent(true);
    SmtpRequest r = RequestTo(silent.Port(), "ops@example.test");
    // A one-second timeout keeps the test short. A server that never greets is reported at Connect
    // with a timeout.
    r.timeout = std::chrono::seconds(1);
    SmtpResult result = SendMail(r);
    EXPECT_EQ(result.stage, SmtpStage::Connect);
    EXPECT_EQ(result.curlCode, kCurleOperationTimedOut) << result.text;
}

TEST(SmtpSend, UnsafeAddressIsASendFailureBeforeAnyTraffic) {
    // The addresses are one carrying CRLF and a command, one with a space, and an empty one. The
    // request goes to port 1, where an attempt to connect would end at Connect, so a Send stage
    // shows the address was refused before any traffic.
    for (const char* address : {"a@x.test>\r\nDATA", "a b@x.test", ""}) {
        SmtpRequest r = RequestTo(1, "ok@x.test");
        r.message.to.push_back({"", address});
        EXPECT_EQ(SendMail(r).stage, SmtpStage::Send) << address;
    }
}

}  // namespace
