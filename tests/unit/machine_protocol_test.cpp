/*
 * Checks the framed answer format of the remote protocol. ResponseReader is fed answers built from
 * "@@ name length" headers and length-counted bodies, each body followed by a newline, with a
 * closing "@@END" line. It must give back the same sections however the bytes are split, keep
 * bytes past one answer for the next, and reject each malformed shape for good. It also bounds the
 * total size and can skip output that comes before a greeting line. The request lines and the
 * quoted shell command that starts the remote loop are checked as plain strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/machine/RemoteProtocol.h"

namespace {

// Sections with awkward bodies: empty, holding the end marker and a header, and raw bytes.
std::map<std::string, std::string> ExpectedSections() {
    // Bodies are counted by length, not scanned, so a body may hold "@@END", a header-like line, a
    // NUL byte or 0xff without ending its section early.
    return {{"stat", "cpu 1 2 3 4\n"},
            {"empty", ""},
            {"pstat/7", "7 (x\n@@END\n@@ y 1\n) S\n"},
            {"raw", std::string("\xff\0\n\x01", 4)}};
}

// Builds one answer in the wire format, and std::map visits names in sorted order, so sections
// come out sorted. Example: {"empty", ""} becomes "@@ empty 0\n\n": the body is empty but its
// closing newline is still there.
std::string Framed(const std::map<std::string, std::string>& sections) {
    std::string answer;
    for (const auto& [name, body] : sections) {
        answer += "@@ " + name + " " + std::to_string(body.size()) + "\n" + body + "\n";
    }
    return answer + "@@END\n";
}

// Built once and shared by the tests below, all of which expect ExpectedSections() back.
const std::string kAnswer = Framed(ExpectedSections());

TEST(ResponseReader, AnyChunkingGivesTheSameAnswer) {
    // Chunks of 1, 2, 3 and 7 bytes split headers, lengths and bodies at many offsets; 64 and the
    // whole answer cover large reads.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                              std::size_t{64}, kAnswer.size()}) {
        SCOPED_TRACE(chunk);
        ResponseReader reader;
        ResponseReader::State state = ResponseReader::State::NeedMore;
        for (std::size_t pos = 0; pos < kAnswer.size(); pos += chunk) {
            // The check comes before each Feed, so it fails if an earlier chunk already reported
            // Complete, that is if the reader finished before the final byte.
            ASSERT_EQ(state, ResponseReader::State::NeedMore) << "complete too early at " << pos;
            // The last chunk is cut to what is left: with 7-byte chunks over a 100-byte answer,
            // the final Feed gets 2 bytes after 14 full chunks.
            state = reader.Feed(kAnswer.data() + pos, std::min(chunk, kAnswer.size() - pos));
        }
        ASSERT_EQ(state, ResponseReader::State::Complete) << reader.Error();
        EXPECT_EQ(reader.Take().sections, ExpectedSections());
        // Taking the answer resets the reader, which then waits for a fresh answer.
        EXPECT_EQ(reader.GetState(), ResponseReader::State::NeedMore);
    }
}

TEST(ResponseReader, BytesPastTheEndBelongToTheNextAnswer) {
    ResponseReader reader;
    // Two whole answers plus the start of a third header, all in one buffer.
    const std::string two = kAnswer + "@@ b 1\nx\n@@END\n@@ c";
    ASSERT_EQ(reader.Feed(two.data(), two.size()), ResponseReader::State::Complete);
    EXPECT_EQ(reader.Take().sections, ExpectedSections());
    // The second answer was already buffered, so the reader reports it complete without another
    // Feed.
    ASSERT_EQ(reader.GetState(), ResponseReader::State::Complete);
    EXPECT_EQ(reader.Take().sections, (std::map<std::string, std::string>{{"b", "x"}}));
    // Only the partial "@@ c" header is left, held over for the next Feed.
    EXPECT_EQ(reader.GetState(), ResponseReader::State::NeedMore);
    EXPECT_TRUE(reader.Take().sections.empty());  // nothing complete yet
    // Completes the header with length 0; the empty body is still followed by its newline before
    // "@@END".
    const std::string rest = " 0\n\n@@END\n";
    ASSERT_EQ(reader.Feed(rest.data(), rest.size()), ResponseReader::State::Complete);
    EXPECT_EQ(reader.Take().sections, (std::map<std::string, std::string>{{"c", ""}}));
}

TEST(ResponseReader, MalformedAnswers) {
    const std::string longName(300, 'n');
    // Each answer is bad for one reason: a first line that is no header, "@@END" with trailing
    // text, a missing, empty or spaced name, a length that is not plain decimal (letters, a sign,
    // a leading zero), a body not followed by its newline, a length one past the 64-bit range or
    // over kMaxResponseBytes, a control byte in a name, a duplicate name, a header growing too
    // long without a newline, and a leading empty line.
    const std::string cases[] = {
        "garbage\n",
        "x",  // known bad before any newline
        "@@END \n",
        "@@ stat\n",
        "@@  3\nabc\n",
        "@@ st at 3\nabc\n",
        "@@ stat abc\nabc\n",
        "@@ stat -3\nabc\n",
        "@@ stat 03\nabc\n",
        "@@ stat 3\nabcd\n",  // body longer than its length
        "@@ stat 18446744073709551616\n",
        "@@ stat 67108864\n",  // alone over the bound
        "@@ a\x01 1\nx\n",
        "@@ a 1\nx\n@@ a 1\ny\n@@END\n",  // twice
        "@@ " + longName,
        "\n@@END\n",
    };
    for (const std::string& answer : cases) {
        SCOPED_TRACE(answer);
        ResponseReader reader;
        // Each case is fed whole. For the cases with no final newline, the reader has to decide
        // from the bytes so far.
        EXPECT_EQ(reader.Feed(answer.data(), answer.size()), ResponseReader::State::Malformed);
        EXPECT_FALSE(reader.Error().empty());
        // A valid end marker after the failure does not revive the reader.
        EXPECT_EQ(reader.Feed("@@END\n", 6), ResponseReader::State::Malformed);  // stays
        // Nothing half-parsed from a malformed answer is handed out.
        EXPECT_TRUE(reader.Take().sections.empty());
    }
}

TEST(ResponseReader, BoundedByTheLimitAcrossSections) {
    ResponseReader reader;
    // Each body is half the limit, so one section fits but two cannot once header bytes are
    // counted too.
    const std::size_t body = ResponseReader::kMaxResponseBytes / 2;
    const std::string header = "@@ a " + std::to_string(body) + "\n";
    const std::string first = header + std::string(body, 'x') + "\n";
    ASSERT_EQ(reader.Feed(first.data(), first.size()), ResponseReader::State::NeedMore);
    const std::string second = "@@ b " + std::to_string(body) + "\n";
    // The second header alone is rejected: its announced length plus what is already held would
    // pass the limit, so the reader refuses before any of that body arrives.
    EXPECT_EQ(reader.Feed(second.data(), second.size()), ResponseReader::State::Malformed);
}

TEST(ResponseReader, GreetingSkipsWhatCameBefore) {
    // The first line only mentions the greeting, and the second begins with it but carries more
    // text. Both are skipped, and only the exact line "@@ORVANE 1" ends the skipped part.
    const std::string stream =
        "Last login: today\n@@ORVANE 1 is mentioned\n@@ORVANE 1\n@@ a 1\nx\n@@END\n";
    // Single-byte and 7-byte chunks make the greeting search work across reads.
    for (std::size_t chunk : {std::size_t(1), std::size_t(7), stream.size()}) {
        ResponseReader reader;
        reader.ExpectGreeting();
        ResponseReader::State state = ResponseReader::State::NeedMore;
        for (std::size_t pos = 0; pos < stream.size(); pos += chunk) {
            state = reader.Feed(stream.data() + pos, std::min(chunk, stream.size() - pos));
        }
        ASSERT_EQ(state, ResponseReader::State::Complete) << reader.Error();
        EXPECT_EQ(reader.Take().sections.at("a"), "x");
    }
    // A reader that never sees the greeting gives up once the skipped bytes pass
    // kMaxGreetingNoise, instead of buffering without end.
    ResponseReader silent;
    silent.ExpectGreeting();
    const std::string noise(ResponseReader::kMaxGreetingNoise + 1, 'n');
    EXPECT_EQ(silent.Feed(noise.data(), noise.size()), ResponseReader::State::Malformed);
}

TEST(RemoteProtocol, RequestLines) {
    // Each ProcessFields flag adds letters in the fixed order s, t, i, f. The first flag adds s,
    // the second s and t, the third s and i, the fourth f; with no flag set the line carries "-".
    const std::pair<ProcessFields, const char*> cases[] = {
        {{false, false, false, false}, "S -\n"}, {{true, false, false, false}, "S s\n"},
        {{false, true, false, false}, "S st\n"},  // stat comes with any process file
        {{false, false, true, false}, "S si\n"}, {{true, true, true, false}, "S sti\n"},
        {{false, false, false, true}, "S f\n"},  {{true, true, true, true}, "S stif\n"},
    };
    for (const auto& [fields, line] : cases) {
        EXPECT_EQ(SnapshotRequestLine(fields), line);
    }
    EXPECT_EQ(SystemInfoRequestLine(), "I\n");
}

TEST(RemoteProtocol, CommandQuotesTheScriptOnceForAnyLoginShell) {
    const std::string command = RemoteCommand();
    // The remote side may run any login shell. So the command runs bash itself with no profile or
    // rc files, with BASH_ENV removed and LC_ALL=C, and passes the script as one single-quoted
    // word.
    const std::string prefix = "exec env -u BASH_ENV LC_ALL=C bash --noprofile --norc -c '";
    ASSERT_EQ(command.compare(0, prefix.size(), prefix), 0);
    ASSERT_EQ(command.back(), '\'');
    // The script lies between the opening quote and the final one.
    const std::string script = command.substr(prefix.size(), command.size() - prefix.size() - 1);
    // A single quote inside would end the quoted word early, since single quotes allow no
    // escaping.
    EXPECT_EQ(script.find('\''), std::string::npos);
    EXPECT_EQ(script.find('\n'), std::string::npos);  // csh ends a quoted word at a newline
    EXPECT_EQ(script.find('!'), std::string::npos);   // csh history expansion inside quotes
}

}  // namespace
