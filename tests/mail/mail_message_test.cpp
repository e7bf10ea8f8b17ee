/*
 * Checks the mail formatting helpers one at a time: recipient list parsing, quoted-printable body
 * encoding, encoded words in headers, the Date header, the assembled message, and the texts and
 * suspect fields for SMTP failures. Each encoder is checked by decoding its output with the small
 * local decoders (DecodeQuotedPrintable, DecodeHeader, with Lines to split on CRLF) and comparing
 * the result with the input, along with the line length limits. Output that depends on time is
 * pinned with ScopedTimeZone, so results do not depend on the machine's zone.
 */
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mail/MailMessage.h"
#include "platform/mail/SmtpClient.h"
#include "support/ScopedEnv.h"

namespace {

struct ListCase {
    const char* text;
    std::vector<MailAddress> expected;
};

TEST(RecipientList, FollowsTheListRules) {
    // Both ',' and ';' separate entries, blanks around an entry are trimmed, quotes around a name
    // are removed, an unclosed '<' still yields its address, and empty entries or "<>" are
    // dropped. The last two cases show that one malformed entry, with a '>' before its '<',
    // empties the whole list instead of being skipped.
    const ListCase cases[] = {
        {"ops@example.test", {{"", "ops@example.test"}}},
        {"  ops@example.test  ", {{"", "ops@example.test"}}},
        {"Ops Team <ops@example.test>", {{"Ops Team", "ops@example.test"}}},
        {"a@example.test; Bob Smith <bob@example.test>,",
         {{"", "a@example.test"}, {"Bob Smith", "bob@example.test"}}},
        {"a@x.test,b@x.test;c@x.test", {{"", "a@x.test"}, {"", "b@x.test"}, {"", "c@x.test"}}},
        {"\"Quoted Name\" <q@x.test>", {{"Quoted Name", "q@x.test"}}},
        {"Open <open@x.test", {{"Open", "open@x.test"}}},
        {"<only@x.test>", {{"", "only@x.test"}}},
        {"Nobody <>; ;, ,", {}},
        {"", {}},
        {"a@x.test; Bad >x@y.test<; c@x.test", {}},
        {"a@x.test; Name > <x@y.test>", {}},
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(ParseRecipientList(c.text), c.expected) << "text: " << c.text;
    }
}

// Undoes quoted-printable, to check that what is encoded comes back whole.
std::string DecodeQuotedPrintable(const std::string& qp) {
    // An '=' followed by CRLF is a soft line break and is dropped. Any other '=' takes the next
    // two characters as hex for one byte, so "=3D" gives '='. Every other byte is copied as is.
    std::string out;
    for (size_t i = 0; i < qp.size(); ++i) {
        if (qp[i] != '=') {
            out += qp[i];
        } else if (qp.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;
        } else {
            out += static_cast<char>(std::stoi(qp.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits only on CRLF, so a lone LF or CR stays inside a line. The rest after the last CRLF is
    // always pushed, so "a\r\n" gives {"a", ""}.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

struct QpCase {
    std::string text;
    std::string expected;  // empty: only the round trip and the line lengths are checked
};

TEST(QuotedPrintable, EncodesAndKeepsLinesShort) {
    const std::string longLine(200, 'x');
    // The expected values show the rules. '=' itself becomes "=3D". Each non-ASCII byte is escaped
    // on its own. A space or tab at the end of a line is escaped, so it cannot be lost in transit.
    // A lone LF or CR becomes CRLF. Leading dots are left alone. The last three cases only check
    // the round trip and the limits: a 200-character line, and escapes or a trailing space placed
    // right at the 76-character edge, where a soft break must not split an escape.
    const QpCase cases[] = {
        {"plain text", "plain text"},
        {"cost = 5", "cost =3D 5"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e",
         "Gr=C3=BC=C3=9Fe"},
        {"trailing space \r\nnext", "trailing space=20\r\nnext"},
        {"tab\t", "tab=09"},
        {"one\ntwo\rthree\r\nfour", "one\r\ntwo\r\nthree\r\nfour"},
        {".\r\n.dot", ".\r\n.dot"},
        {longLine, ""},
        {std::string(74, 'y') + "=\xc3\xa9", ""},
        {std::string(75, 'z') + " ", ""},
    };
    for (const QpCase& c : cases) {
        std::string qp = EncodeQuotedPrintable(c.text);
        if (!c.expected.empty()) {
            EXPECT_EQ(qp, c.expected);
        }
        // The decoded output must equal the input with every form of line break turned into CRLF,
        // which matches the normalization above.
        std::string crlf = std::regex_replace(c.text, std::regex("\r\n|\r|\n"), "\r\n");
        EXPECT_EQ(DecodeQuotedPrintable(qp), crlf);
        for (const std::string& line : Lines(qp)) {
            EXPECT_LE(line.size(), 76u) << line;
            EXPECT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t')) << line;
        }
    }
    // 200 characters do not fit in two lines of at most 76 characters, so at least three encoded
    // lines are needed.
    EXPECT_GT(Lines(EncodeQuotedPrintable(longLine)).size(), 2u);
}

// Decodes a header made of "Q" encoded words (or plain text) back to UTF-8.
std::string DecodeHeader(const std::string& header) {
    // Matches only lowercase "utf-8" Q words and drops anything between them, such as the folding
    // CRLF and space. In Q encoding '_' stands for a space, so it is turned back into a space
    // before the '=' escapes are undone. A header with no "=?" is returned unchanged.
    static const std::regex word("=\\?utf-8\\?Q\\?([^?]*)\\?=");
    if (header.find("=?") == std::string::npos) return header;
    std::string out;
    for (std::sregex_iterator it(header.begin(), header.end(), word), end; it != end; ++it) {
        std::string q = (*it)[1];
        for (char& c : q) {
            if (c == '_') c = ' ';
        }
        out += DecodeQuotedPrintable(q);
    }
    return out;
}

TEST(HeaderText, NonAsciiBecomesFoldedEncodedWords) {
    EXPECT_EQ(EncodeHeaderText("CPU high on server1", 9), "CPU high on server1");
    std::string longAscii;
    for (int i = 0; i < 40; ++i) longAscii += " word" + std::to_string(i);
    // Long ASCII text is folded by inserting only CRLF before an existing space, so removing every
    // CRLF gives back the exact input.
    std::string folded = EncodeHeaderText(longAscii, 9);
    EXPECT_EQ(std::regex_replace(folded, std::regex("\r\n"), ""), longAscii);
    EXPECT_GT(Lines(folded).size(), 3u);
    for (const std::string& line : Lines(folded)) EXPECT_LE(line.size(), 78u) << line;

    // Once the text has non-ASCII bytes, it becomes an encoded word: spaces turn into '_', and a
    // literal '_', '=' or '?' is escaped, because each has a meaning inside a Q word.
    EXPECT_EQ(EncodeHeaderText("\xc3\x9c"
                               "berlast auf a_b=c?",
                               9),
              "=?utf-8?Q?=C3=9Cberlast_auf_a=5Fb=3Dc=3F?=");

    std::string subject;
    for (int i = 0; i < 30; ++i) subject += "\xe2\x82\xac \xc3\xa9t\xc3\xa9 ";  // "€ été "
    std::string encoded = EncodeHeaderText(subject, 9);
    EXPECT_EQ(DecodeHeader(encoded), subject);
    std::vector<std::string> lines = Lines(encoded);
    EXPECT_GT(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first line may use only 76 minus the 9 already taken; each later line must start
        // with the folding space.
        EXPECT_LE(lines[i].size() + (i == 0 ? 9 : 0), 76u) << lines[i];
        if (i > 0) {
            EXPECT_EQ(lines[i][0], ' ');
        }
        // Every word decodes alone to whole characters: none splits a UTF-8 sequence.
        std::string alone = DecodeHeader(lines[i]);
        // A first byte of the form 10xxxxxx is a UTF-8 continuation byte, which would mean a
        // character was split between two words.
        EXPECT_TRUE(alone.empty() || (static_cast<unsigned char>(alone[0]) & 0xc0) != 0x80);
    }
    // The CR and LF are encoded inside the word and never become a real line break, so header text
    // cannot start a new header line.
    EXPECT_EQ(DecodeHeader(EncodeHeaderText("line\r\nBcc: x@y.test", 9)), "line\r\nBcc: x@y.test");
    EXPECT_EQ(Lines(EncodeHeaderText("line\r\nBcc: x@y.test", 9)).size(), 1u);
}

TEST(MailDate, LocalTimeWithItsOffset) {
    // A fixed instant. Each case sets TZ with a POSIX zone string and expects local time with that
    // zone's offset, including a negative half-hour offset and a +1400 zone whose local date is a
    // day later.
    const time_t when = 1797174309;  // 2026-12-13 15:05:09 UTC
    const struct {
        const char* tz;
        const char* expected;
    } cases[] = {
        {"UTC0", "Sun, 13 Dec 2026 15:05:09 +0000"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "Sun, 13 Dec 2026 16:05:09 +0100"},
        {"<-0330>3:30", "Sun, 13 Dec 2026 11:35:09 -0330"},
        {"<+14>-14", "Mon, 14 Dec 2026 05:05:09 +1400"},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.tz);
        EXPECT_EQ(FormatMailDate(when), c.expected) << c.tz;
    }
}

TEST(MailMessageBuilder, HeadersAndOneQuotedPrintablePart) {
    ScopedTimeZone zone("UTC0");
    MailMessage m;
    m.from = {kMailSenderName, kMailSenderAddress};
    // The recipients cover a name with quotes that must be escaped, an address with no name, and a
    // name with non-ASCII bytes.
    m.to = {
        {"Ops \"Team\"", "ops@example.test"}, {"", "b@example.test"}, {"J\xc3\xb6rg", "j@x.test"}};
    m.subject =
        "\xc3\x9c"
        "berlast";
    m.body = "a = b\r\n.line";
    m.mailer = "Orvane 1.0.1";
    std::string text = BuildMailMessage(m, 1797174309);

    std::vector<std::string> lines = Lines(text);
    // Equal numbers of CR and LF characters: a bare LF or CR anywhere in the message would break
    // the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              std::count(text.begin(), text.end(), '\r'));
    for (const std::string& line : lines) EXPECT_LE(line.size(), 78u) << line;

    size_t headerEnd = text.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos);
    // The slice keeps the CRLF that ends the last header, so each expected header below can be
    // matched together with its CRLF.
    std::string headers = text.substr(0, headerEnd + 2);
    // In the To header, the quotes in the name are escaped with backslashes inside a quoted
    // string, the nameless address gets only angle brackets, and the list folds after a comma, so
    // the encoded name starts a continuation line.
    const char* expected[] = {
        "From: \"Orvane\" <no-reply@orvane.invalid>\r\n",
        "To: \"Ops \\\"Team\\\"\" <ops@example.test>, <b@example.test>,",
        "=?utf-8?Q?J=C3=B6rg?= <j@x.test>\r\n",
        "Subject: =?utf-8?Q?=C3=9Cberlast?=\r\n",
        "Date: Sun, 13 Dec 2026 15:05:09 +0000\r\n",
        "X-Mailer: Orvane 1.0.1\r\n",
        "MIME-Version: 1.0\r\n",
        "Content-Type: multipart/mixed; boundary=\"",
    };
    for (const char* header : expected)
        EXPECT_NE(headers.find(header), std::string::npos) << header;
    EXPECT_TRUE(
        std::regex_search(headers, std::regex("\r\nMessage-ID: <[^@ ]+@orvane\\.invalid>\r\n")));

    std::smatch boundary;
    ASSERT_TRUE(std::regex_search(headers, boundary, std::regex("boundary=\"([^\"]+)\"")));
    std::string part = "--" + boundary[1].str() +
                       "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                       "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                       "a =3D b\r\n.line\r\n--" +
                       boundary[1].str() + "--\r\n";
    EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - part.size()), part);
}

TEST(SmtpFailure, OneTextPerStage) {
    const struct {
        SmtpStage stage;
        const char* expected;
    } cases[] = {
        {SmtpStage::Done, ""},
        {SmtpStage::Connect, "Failed to connect to SMTP server (mail.example.test:25)."},
        {SmtpStage::Send,
         "Failed to send email message through SMTP server (mail.example.test:25)."},
        {SmtpStage::Disconnect, "Failed to disconnect from SMTP server (mail.example.test:25)."},
    };
    for (const auto& c : cases) {
        SmtpResult r;
        r.stage = c.stage;
        EXPECT_EQ(SmtpFailureText(r, "mail.example.test", 25), c.expected);
    }
}

TEST(SmtpFailure, PointsAtTheFieldToCheckOnlyForAFailedConnection) {
    const struct {
        SmtpStage stage;
        int curlCode;
        SmtpSuspectField field;
    } cases[] = {
        {SmtpStage::Connect, 7, SmtpSuspectField::Port},    // refused
        {SmtpStage::Connect, 6, SmtpSuspectField::Server},  // name does not resolve
        {SmtpStage::Connect, 3, SmtpSuspectField::Server},  // malformed address
        {SmtpStage::Connect, 28, SmtpSuspectField::None},   // timed out: either
        {SmtpStage::Send, 7, SmtpSuspectField::None},
        {SmtpStage::Done, 0, SmtpSuspectField::None},
    };
    for (const auto& c : cases) {
        SmtpResult r;
        r.stage = c.stage;
        r.curlCode = c.curlCode;
        EXPECT_EQ(SmtpFieldToCheck(r), c.field) << c.curlCode;
    }
}

}  // namespace
