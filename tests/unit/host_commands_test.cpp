// Host commands: word splitting, tags inside arguments, real starts without a shell (hostile
// host names stay one argument), start failures with their messages, programs that fail after
// they started, the credential rule, and the command programs as settings.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/HostCommands.h"
#include "config/Registry.h"
#include "engine/Pdh.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

using Args = std::vector<std::string>;

// A single-quoted word for a command template.
std::string Quoted(const std::string& text) {
    // The text goes in without escaping. The single quotes only keep spaces and shell characters
    // in a path from splitting it into several words.
    return "'" + text + "'";
}

// Everything a started command writes into the FIFO, up to its end. Opening blocks until the
// command opens the other end, so no waiting or polling is needed.
std::string ReadFifo(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reading ends only when every writer has closed the FIFO, so the result holds all the started
    // program wrote. Binary mode keeps the bytes unchanged.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh temporary directory with a FIFO in it. A started command writes its
// report into the FIFO, and ReadFifo waits for it.
class HostCommandsTest : public ::testing::Test {
protected:
    // mkfifo must succeed; without a FIFO, ReadFifo would read an ordinary file or nothing at all.
    void SetUp() override { ASSERT_EQ(::mkfifo(m_fifo.c_str(), 0600), 0); }

    TempDir m_dir;
    // m_dir must stay declared before this member: members are initialised in declaration order,
    // and this initialiser reads m_dir's path.
    std::string m_fifo = m_dir / "out.fifo";
};

// Example: the C++ literal 'it'\\''s' is the text 'it'\''s'. It joins three pieces, it, an escaped
// quote and s, into the one word it's. No shell ever runs here; the quoting rules are only applied
// to split the text.
TEST(SplitCommandLine, WordsQuotesAndEscapes) {
    const struct {
        const char* text;
        Args words;
    } cases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"prog a  b\tc\nd", {"prog", "a", "b", "c", "d"}},
        {"  lead trail  ", {"lead", "trail"}},
        {"'a b' \"c d\"", {"a b", "c d"}},
        {"x'a b'y\"c\"z", {"xa bycz"}},
        {"a\\ b c", {"a b", "c"}},
        {"'it'\\''s'", {"it's"}},
        {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
        {"'a\\b' '$x'", {"a\\b", "$x"}},
        // Inside double quotes only $ ` " \ and a new line are escaped.
        {"\"a\\\"b\" \"\\$x\" \"\\`\" \"\\\\\" \"\\n\\q\"", {"a\"b", "$x", "`", "\\", "\\n\\q"}},
        {"\\\"q\\' \\\\", {"\"q'", "\\"}},
        // Empty arguments are kept.
        {"''", {""}},
        {"a '' b \"\" c", {"a", "", "b", "", "c"}},
        {"a\"\"b", {"ab"}},
        // Line continuations, outside and inside double quotes.
        {"ab\\\ncd \"e\\\nf\"", {"abcd", "ef"}},
        {"end\\", {"end\\"}},
        // No expansion, no globbing, no operators.
        {"$HOME ~ * ?.txt $(id) `id` ;a|b&c>d<e",
         {"$HOME", "~", "*", "?.txt", "$(id)", "`id`", ";a|b&c>d<e"}},
        {"#HOSTIP#", {"#HOSTIP#"}},
    };
    for (const auto& c : cases) {
        // Starts non-empty so the check below proves a successful split clears the error, not just
        // leaves it alone.
        std::string error = "stale";
        EXPECT_EQ(SplitCommandLine(c.text, error), c.words) << c.text;
        EXPECT_EQ(error, "") << c.text;
    }
}

TEST(SplitCommandLine, UnbalancedQuotesAreErrors) {
    // Example: in "a \"b\\\"" the backslash escapes the last double quote, so the quote opened
    // before b never closes. In "it's" the lone quote opens a single-quoted word that never ends.
    for (const char* text : {"'abc", "prog \"abc", "it's", "a \"b\\\"", "\"a\" 'b", "'\"'\""}) {
        std::string error;
        // A failed split returns no words at all, not the words read before the error.
        EXPECT_TRUE(SplitCommandLine(text, error).empty()) << text;
        EXPECT_NE(error.find("unbalanced"), std::string::npos) << text << ": " << error;
    }
}

TEST(ExpandHostCommand, TagsAreReplacedInsideEachArgument) {
    // Fields are host name, address and user name, in that order. The host name holds a space and
    // a semicolon to show it still becomes one argument.
    const HostCommandTags login{"web 1;x", "10.0.0.5", "admin"};
    const HostCommandTags noLogin{"web", "10.0.0.5", ""};
    const struct {
        const char* templ;
        HostCommandTags tags;
        Args argv;
    } cases[] = {
        {"prog #HOSTNAME#", login, {"prog", "web 1;x"}},
        {"prog '#HOSTNAME#' \"#HOSTNAME#\"", login, {"prog", "web 1;x", "web 1;x"}},
        {"xdg-open https://#HOSTIP#:9090/system",
         noLogin,
         {"xdg-open", "https://10.0.0.5:9090/system"}},
        {"p --who=#USERNAME# #HOSTNAME##HOSTIP#", login, {"p", "--who=admin", "web 1;x10.0.0.5"}},
        {"ssh -- #USER@HOSTIP# journalctl -f",
         login,
         {"ssh", "--", "admin@10.0.0.5", "journalctl", "-f"}},
        {"ssh -- #USER@HOSTIP# journalctl -f",
         noLogin,
         {"ssh", "--", "10.0.0.5", "journalctl", "-f"}},
        // An empty tag stays an (empty) argument; unknown and partial tags stay as written.
        {"p #USERNAME# #HOST# #HOSTIP #hostip#",
         noLogin,
         {"p", "", "#HOST#", "#HOSTIP", "#hostip#"}},
        // A tag is replaced after splitting, so quotes in the values mean nothing.
        {"p #HOSTNAME#", {"a' 'b \"c\"", "", ""}, {"p", "a' 'b \"c\""}},
        // Replacements are never looked at again.
        {"p #HOSTNAME#", {"#HOSTIP#", "10.0.0.5", ""}, {"p", "#HOSTIP#"}},
        {"p #HOSTIP#", {"", "", ""}, {"p", ""}},
    };
    // #USER@HOSTIP# becomes user@address when a user name is set, and the address alone when it is
    // empty; the two ssh cases compare both.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ExpandHostCommand(c.templ, c.tags, error), c.argv) << c.templ;
        EXPECT_EQ(error, "") << c.templ;
    }

    // Each of these fails because the first word, the program, ends up missing or empty: a blank
    // line, an unbalanced quote, #USERNAME# with no user, or ''. Elsewhere, empty arguments are
    // kept.
    for (const char* templ : {"", "   ", "'#HOSTNAME#", "#USERNAME# --x", "'' x"}) {
        std::string error;
        EXPECT_TRUE(ExpandHostCommand(templ, noLogin, error).empty()) << templ;
        EXPECT_NE(error, "") << templ;
    }
}

TEST_F(HostCommandsTest, HostileHostNameStaysOneArgumentAndRunsNothing) {
    // The five marker paths get suffixes 1 to 5. Each would be created if a shell ever evaluated
    // the matching part of the host name.
    const std::string marker = m_dir / "injected";
    const std::string hostile = "a b;touch " + marker + "1 $(touch " + marker + "2) `touch " +
                                marker + "3` 'q' \"q\" ~ * $HOME | touch " + marker + "4 & > " +
                                marker + "5 \\";
    // Positional parameters only: the script itself never interprets the host name.
    const std::string templ =
        "/bin/sh -c 'printf \"%s|\" \"$#\" \"$1\" > \"$2\"' sh #HOSTNAME# " + Quoted(m_fifo);
    // Both kinds are run, so each is shown to pass the hostile name as a single argument.
    for (HostCommandKind kind : {HostCommandKind::Custom, HostCommandKind::RemoteDesktop}) {
        const HostCommandResult result = RunHostCommand(kind, templ, {hostile, "10.0.0.5", ""});
        // ASSERT, not EXPECT: with no started writer, ReadFifo would block forever on the open.
        ASSERT_EQ(result.error, 0) << result.detail;
        EXPECT_EQ(result.argv, (Args{"/bin/sh", "-c", "printf \"%s|\" \"$#\" \"$1\" > \"$2\"", "sh",
                                     hostile, m_fifo}));
        // The script prints $# and $1, each followed by a bar. With sh as $0, the host name and
        // the FIFO path are the two positional parameters, so the text is 2| then the whole
        // hostile name then |.
        EXPECT_EQ(ReadFifo(m_fifo), "2|" + hostile + "|");
    }
    // No marker may exist, so no part of the name ran as a command.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_FALSE(std::filesystem::exists(marker + std::to_string(i))) << i;
    }
}

TEST_F(HostCommandsTest, StartedProgramIsDetachedWithStdinFromDevNullAndNoOtherDescriptors) {
    // A descriptor without close-on-exec, as a library might leave one.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // At least 3 keeps it apart from stdin, stdout and stderr, which the check must not confuse
    // with a leak.
    ASSERT_GE(leaked, 3);
    // Field 6 of /proc/PID/stat is the session id; it equals the pid only if the program started
    // its own session. The script prints "leader" in that case, "leaked" if the descriptor
    // survived, and the target of stdin.
    const std::string script =
        "exec > \"$1\"; readlink /proc/$$/fd/0; "
        "test \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ && echo leader; "
        "test -e /proc/$$/fd/" +
        std::to_string(leaked) + " && echo leaked; echo end";
    std::string error = "stale";
    EXPECT_EQ(StartDetached({"sh", "-c", script, "sh", m_fifo}, error), 0) << error;
    EXPECT_EQ(error, "");
    // The expected text has no "leaked" line: stdin is /dev/null, the program leads its session,
    // and the extra descriptor was closed.
    EXPECT_EQ(ReadFifo(m_fifo), "/dev/null\nleader\nend\n");
    ::close(leaked);
}

TEST_F(HostCommandsTest, PasswordReachesNeitherArgumentsNorEnvironment) {
    const std::string password = "S3cret-Pw_4711";
    CPDH host;
    // The fourth argument turns the login on; the last step shows that with it false the user name
    // is left out.
    host.Setup("server1", "admin", password, true, false);
    const HostCommandTags tags = HostCommandTags::ForHost(host);
    EXPECT_EQ(tags.host, "server1");
    EXPECT_EQ(tags.userName, "admin");

    // The script prints each argument on its own line, then the whole environment, into the FIFO
    // given as $0.
    const std::string templ = "sh -c '{ printf \"%s\\n\" \"$@\"; env; } > \"$0\"' " +
                              Quoted(m_fifo) + " #HOSTNAME# #HOSTIP# #USERNAME# #USER@HOSTIP#";
    HostCommandResult result = RunHostCommand(HostCommandKind::Custom, templ, tags);
    ASSERT_EQ(result.error, 0) << result.detail;
    const std::string output = ReadFifo(m_fifo);
    // A prefix check, since rfind at 0 finds only a match at the start. The host was never
    // resolved, so #HOSTIP# is empty and #USER@HOSTIP# becomes admin@: lines server1, empty,
    // admin, admin@.
    EXPECT_EQ(output.rfind("server1\n\nadmin\nadmin@\n", 0), 0u) << output;
    EXPECT_EQ(output.find(password), std::string::npos);
    for (const std::string& arg : result.argv) EXPECT_EQ(arg.find(password), std::string::npos);

    // Remote Desktop never runs with the host's login.
    result = RunHostCommand(HostCommandKind::RemoteDesktop, templ, tags);
    ASSERT_EQ(result.error, 0) << result.detail;
    // Host name, then three empty lines: no address, no user name, and #USER@HOSTIP# reduced to
    // the empty address.
    EXPECT_EQ(ReadFifo(m_fifo).rfind("server1\n\n\n\n", 0), 0u);

    // Without a login the user name is not passed either.
    host.Setup("server1", "admin", password, false, false);
    EXPECT_EQ(HostCommandTags::ForHost(host).userName, "");
}

TEST(RunHostCommand, FailedStartsGiveTheCommandsMessage) {
    const HostCommandTags tags{"web1", "10.0.0.5", "admin"};
    const std::string missing = "/nonexistent/orvane-tool #HOSTNAME# #HOSTIP#";
    // The command line the messages quote is the expanded argv joined by single spaces.
    const std::string line = "/nonexistent/orvane-tool web1 10.0.0.5";
    const struct {
        HostCommandKind kind;
        std::string message;
    } cases[] = {
        {HostCommandKind::RemoteDesktop,
         "Failed to execute '" + line + "' for remote desktop connection."},
        {HostCommandKind::EventViewer, "Failed to view remote event log for host '10.0.0.5'."},
        {HostCommandKind::ComputerManagement,
         "Failed to open remote computer management for host '10.0.0.5'."},
        {HostCommandKind::Services,
         "Failed to open remote service management for host '10.0.0.5'."},
        {HostCommandKind::SharedFolders,
         "Failed to open remote shared folder management for host '10.0.0.5'."},
        {HostCommandKind::Custom, "Failed to execute custom command '" + line + "'."},
    };
    // Exec fails with ENOENT for every kind. Remote Desktop and Custom quote the command line in
    // the message; the others name the host address.
    for (const auto& c : cases) {
        const HostCommandResult result = RunHostCommand(c.kind, missing, tags);
        EXPECT_EQ(result.error, ENOENT) << c.message;
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.commandLine, line);
    }

    // The custom command's default line: the placeholders are no program.
    HostCommandResult result =
        RunHostCommand(HostCommandKind::Custom, "<yourprogram> #HOSTIP# <switches>", tags);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(result.argv, (Args{"<yourprogram>", "10.0.0.5", "<switches>"}));
    EXPECT_EQ(result.message,
              "Failed to execute custom command '<yourprogram> 10.0.0.5 <switches>'.");
    // The message follows a fixed pattern, while the detail names the program that could not be
    // started.
    EXPECT_NE(result.detail.find("<yourprogram>"), std::string::npos) << result.detail;

    // A line that does not split is not started, and says so with the same message.
    result = RunHostCommand(HostCommandKind::Custom, "prog '#HOSTIP#", tags);
    EXPECT_EQ(result.error, EINVAL);
    EXPECT_TRUE(result.argv.empty());
    EXPECT_EQ(result.message, "Failed to execute custom command 'prog '10.0.0.5'.");

    // A host whose address is not known yet passes an empty one.
    result = RunHostCommand(HostCommandKind::Services, missing, {"web1", "", ""});
    EXPECT_EQ(result.message, "Failed to open remote service management for host ''.");

    std::string error;
    // StartDetached reports errno values itself: a name not on PATH gives ENOENT, no words give
    // EINVAL, and a file without execute permission gives EACCES.
    EXPECT_EQ(StartDetached({"orvane-no-such-program-here"}, error), ENOENT);
    EXPECT_NE(error.find("orvane-no-such-program-here"), std::string::npos) << error;
    EXPECT_EQ(StartDetached({}, error), EINVAL);
    EXPECT_EQ(StartDetached({"/etc/passwd"}, error), EACCES);
}

// An executable script in dir.
std::string WriteScript(const std::string& dir, const std::string& name, const std::string& body) {
    const std::string path = dir + "/" + name;
    WriteFileText(path, "#!/bin/sh\n" + body);
    // owner_all replaces the mode with read, write and execute for the owner alone, which is
    // enough for the test's own user to run the script.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(RunHostCommand, ProgramsThatFailAfterStartingSayWhy) {
    TempDir dir;
    // Points XDG_CONFIG_HOME into the temporary directory while the test runs.
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    const HostCommandTags tags{"web1", "10.0.0.5", ""};
    // As xdg-open does without a browser: exit status 3 and one line on its error output.
    const std::string opener = WriteScript(dir.Path(), "opener",
                                           "printf '\\n  %s: no method available for opening %s  "
                                           "\\nmore\\n' \"${0##*/}\" \"$1\" >&2\nexit 3\n");
    const std::string silent = WriteScript(dir.Path(), "silent", "exit 1\n");
    // kill -TERM $$ ends the shell itself, so the watch sees signal 15 and not an exit status;
    // "dying" is what it wrote to stderr first.
    const std::string killed = WriteScript(dir.Path(), "killed", "echo dying >&2; kill -TERM $$\n");
    // Output on stderr with exit status 0 is no failure.
    const std::string fine = WriteScript(dir.Path(), "fine", "echo all well >&2\n");
    // Sleeps longer than its 300 ms watch, so it is still running when the watch gives up.
    const std::string lasting = WriteScript(dir.Path(), "lasting", "sleep 2; exit 1\n");

    // The templates come from the settings, as a user would point them at another program.
    const RegistryStore store(dir / "registry.reg");
    HostCommandPrograms programs;
    programs.SetTemplate(HostCommandKind::ComputerManagement,
                         opener + " https://#HOSTIP#:9090/system");
    programs.SetTemplate(HostCommandKind::Services, silent + " #HOSTIP#");
    programs.SetTemplate(HostCommandKind::SharedFolders, killed);
    programs.SetTemplate(HostCommandKind::EventViewer, fine + " #HOSTIP#");
    programs.SetTemplate(HostCommandKind::RemoteDesktop, lasting);
    // Saving and loading again shows that the templates run below come from the settings, not from
    // the object they were set on.
    programs.Save(store);
    HostCommandPrograms loaded;
    loaded.Load(store);

    const struct {
        HostCommandKind kind;
        std::chrono::milliseconds watchTime;
        bool ended, failed;
        std::string failure;  // the message box text; empty when nothing failed
    } cases[] = {
        {HostCommandKind::ComputerManagement, kToolWatchTime, true, true,
         "Failed to open remote computer management for host '10.0.0.5'.\n'" + opener +
             "' ended with exit status 3: opener: no method available for opening "
             "https://10.0.0.5:9090/system"},
        {HostCommandKind::Services, kToolWatchTime, true, true,
         "Failed to open remote service management for host '10.0.0.5'.\n'" + silent +
             "' ended with exit status 1."},
        {HostCommandKind::SharedFolders, kToolWatchTime, true, true,
         "Failed to open remote shared folder management for host '10.0.0.5'.\n'" + killed +
             "' ended with signal 15 (Terminated): dying"},
        {HostCommandKind::EventViewer, kToolWatchTime, true, false, ""},
        // Still running when the watch ends: its later failure is not reported.
        {HostCommandKind::RemoteDesktop, std::chrono::milliseconds(300), false, false, ""},
    };
    for (const auto& c : cases) {
        const HostCommandResult result =
            RunHostCommand(c.kind, loaded.Template(c.kind), tags, c.watchTime);
        ASSERT_EQ(result.error, 0) << result.detail;
        ASSERT_TRUE(result.watch);
        // Wait returns when the program ends or its watch time runs out, whichever comes first;
        // Done is true either way.
        const ToolOutcome outcome = result.watch->Wait();
        EXPECT_TRUE(result.watch->Done());
        EXPECT_EQ(outcome.ended, c.ended) << result.commandLine;
        EXPECT_EQ(outcome.failed, c.failed) << result.commandLine;
        // The text is the start message plus, on its own line, how the program ended and why.
        EXPECT_EQ(HostCommandFailure(result, outcome), c.failure);
    }
}

TEST_F(HostCommandsTest, AProgramOutlivingTheWatchKeepsWritingItsErrorOutput) {
    // A browser started by a URL opener goes on long after the watch, writing warnings.
    const std::string templ =
        "sh -c 'sleep 0.4; i=0; while [ $i -lt 2000 ]; do echo warning "
        "$i >&2; i=$((i+1)); done; echo alive > \"$0\"' " +
        Quoted(m_fifo);
    const HostCommandResult result = RunHostCommand(
        HostCommandKind::Services, templ, {"web1", "10.0.0.5", ""}, std::chrono::milliseconds(100));
    ASSERT_EQ(result.error, 0) << result.detail;
    const ToolOutcome outcome = result.watch->Wait();
    EXPECT_FALSE(outcome.ended);
    // "alive" arrives only if writing to stderr after the watch never stopped the shell, for
    // instance by SIGPIPE on a closed pipe.
    EXPECT_EQ(ReadFifo(m_fifo), "alive\n");
}

TEST(RunHostCommand, ProgramsThatAreNotInstalledNameTheSettingThatChoosesAnother) {
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    const std::string bin = dir / "bin";
    std::filesystem::create_directories(bin);
    // PATH holds only the empty bin directory, so no terminal and no other program can be found.
    ScopedEnv path("PATH", bin);
    const HostCommandTags tags{"web1", "10.0.0.5", ""};

    // No terminal program on this machine: the default Event Viewer says so.
    HostCommandResult result =
        RunHostCommand(HostCommandKind::EventViewer,
                       HostCommandPrograms::DefaultTemplate(HostCommandKind::EventViewer), tags);
    EXPECT_EQ(result.error, ENOENT);
    // A failed start gives no watch, so HostCommandFailure is called without an outcome.
    EXPECT_FALSE(result.watch);
    EXPECT_EQ(HostCommandFailure(result),
              "Failed to view remote event log for host '10.0.0.5'.\n"
              "No terminal program was found ('x-terminal-emulator' is not installed). Install "
              "it, or choose another program with the \"Event Viewer\" line of Settings > "
              "Advanced - Host Commands.");

    result = RunHostCommand(HostCommandKind::Services, "orvane-no-browser #HOSTIP#", tags);
    EXPECT_EQ(HostCommandFailure(result),
              "Failed to open remote service management for host '10.0.0.5'.\n"
              "'orvane-no-browser' was not found. Install it, or choose another program with "
              "the \"Services\" line of Settings > Advanced - Host Commands.");

    result = RunHostCommand(HostCommandKind::Custom, "<yourprogram> #HOSTIP# <switches>", tags);
    EXPECT_EQ(HostCommandFailure(result),
              "Failed to execute custom command '<yourprogram> 10.0.0.5 <switches>'.\n"
              "'<yourprogram>' was not found. Install it, or choose another program with the "
              "\"Command\" field of Settings > Advanced.");

    result = RunHostCommand(HostCommandKind::Custom, "prog '#HOSTIP#", tags);
    // Position 6 counts from 1 and points at the opening quote: p r o g, a space, then the quote.
    EXPECT_EQ(HostCommandFailure(result),
              "Failed to execute custom command 'prog '10.0.0.5'.\nThe command line cannot be "
              "used: unbalanced single quote at position 6. Change it in the \"Command\" field "
              "of Settings > Advanced.");

    // EACCES is reported with its system text, "Permission denied", and names no setting.
    result = RunHostCommand(HostCommandKind::RemoteDesktop, "/etc/passwd", tags);
    EXPECT_EQ(HostCommandFailure(result),
              "Failed to execute '/etc/passwd' for remote desktop connection.\n'/etc/passwd' "
              "could not be started: Permission denied.");
}

TEST(HostCommandPrograms, EventViewerRunsInTheFirstTerminalProgramFound) {
    TempDir dir;
    const std::string bin = dir / "bin";
    std::filesystem::create_directories(bin);
    ScopedEnv path("PATH", bin);
    // Listed from lowest to highest precedence: x-terminal-emulator beats gnome-terminal, which
    // beats konsole, which beats xterm. gnome-terminal takes -- where the others take -e.
    const struct {
        const char* program;
        const char* templ;
    } terminals[] = {
        {"xterm", "xterm -e ssh -- #USER@HOSTIP# journalctl -f"},
        {"konsole", "konsole -e ssh -- #USER@HOSTIP# journalctl -f"},
        {"gnome-terminal", "gnome-terminal -- ssh -- #USER@HOSTIP# journalctl -f"},
        {"x-terminal-emulator", "x-terminal-emulator -e ssh -- #USER@HOSTIP# journalctl -f"},
    };
    // Each one installed takes precedence over those installed before it.
    for (const auto& t : terminals) {
        WriteScript(bin, t.program, "exit 0\n");
        EXPECT_EQ(HostCommandPrograms::DefaultTemplate(HostCommandKind::EventViewer), t.templ);
    }
}

TEST(HostCommandTable, MenuOrderNumbersAndTexts) {
    const struct {
        HostCommandKind kind;
        int id;
        const char* text;
    } expected[] = {
        {HostCommandKind::RemoteDesktop, 32794, "Remote Desktop Connect..."},
        {HostCommandKind::ComputerManagement, 32799, "Computer Management..."},
        {HostCommandKind::SharedFolders, 32800, "Shared Folders..."},
        {HostCommandKind::EventViewer, 32795, "Event Viewer..."},
        {HostCommandKind::Services, 32801, "Services..."},
        {HostCommandKind::Custom, 57400, nullptr},
    };
    // Table order is menu order, and it holds exactly these six entries.
    ASSERT_EQ(HostCommandTable().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const HostCommandInfo& info = HostCommandTable()[i];
        EXPECT_EQ(info.kind, expected[i].kind) << i;
        EXPECT_EQ(info.commandId, expected[i].id) << i;
        // Lookup by command id and by kind must both return the table's own entry, not a copy.
        EXPECT_EQ(HostCommandById(expected[i].id), &info);
        EXPECT_EQ(&HostCommandFor(expected[i].kind), &info);
        if (expected[i].text) {
            EXPECT_STREQ(info.menuText, expected[i].text);
        } else {
            EXPECT_EQ(info.menuText, nullptr);
        }
    }
    // Ids not in the table give null, 0 included.
    for (int id : {32778, 32780, 32784, 32802, 0}) EXPECT_EQ(HostCommandById(id), nullptr) << id;
}

TEST(HostCommandPrograms, LinuxDefaultsAndStoredTemplates) {
    TempDir dir;
    const RegistryStore store(dir / "registry.reg");

    // The first RDP client on PATH answers Remote Desktop; with none, xfreerdp is named.
    const std::string bin = dir / "bin";
    std::filesystem::create_directories(bin);
    ScopedEnv path("PATH", bin);
    // With no RDP client on PATH, xfreerdp is still named, so the later start error names the
    // program to install.
    EXPECT_EQ(HostCommandPrograms::DefaultTemplate(HostCommandKind::RemoteDesktop),
              "xfreerdp /v:#HOSTNAME#");
    WriteFileText(bin + "/remmina", "#!/bin/sh\n");
    std::filesystem::permissions(bin + "/remmina", std::filesystem::perms::owner_all);
    EXPECT_EQ(HostCommandPrograms::DefaultTemplate(HostCommandKind::RemoteDesktop),
              "remmina -c rdp://#HOSTNAME#");
    // A file that is not executable does not count as installed, so remmina stays chosen.
    WriteFileText(bin + "/xfreerdp", "not executable");
    EXPECT_EQ(HostCommandPrograms::DefaultTemplate(HostCommandKind::RemoteDesktop),
              "remmina -c rdp://#HOSTNAME#");
    // Once executable, xfreerdp is chosen ahead of remmina.
    std::filesystem::permissions(bin + "/xfreerdp", std::filesystem::perms::owner_all);
    EXPECT_EQ(HostCommandPrograms::DefaultTemplate(HostCommandKind::RemoteDesktop),
              "xfreerdp /v:#HOSTNAME#");

    HostCommandPrograms programs;
    // Nothing has been stored yet, so every template is its default, and the Custom default is
    // empty.
    programs.Load(store);
    EXPECT_EQ(programs.Template(HostCommandKind::EventViewer),
              "x-terminal-emulator -e ssh -- #USER@HOSTIP# journalctl -f");
    EXPECT_EQ(programs.Template(HostCommandKind::ComputerManagement),
              "xdg-open https://#HOSTIP#:9090/system");
    EXPECT_EQ(programs.Template(HostCommandKind::Services),
              "xdg-open https://#HOSTIP#:9090/system/services");
    EXPECT_EQ(programs.Template(HostCommandKind::SharedFolders),
              "xdg-open https://#HOSTIP#:9090/file-sharing");
    EXPECT_EQ(programs.Template(HostCommandKind::Custom), "");

    programs.SetTemplate(HostCommandKind::EventViewer, "konsole -e ssh #HOSTNAME#");
    programs.Save(store);
    {
        // The braces end reg's lifetime before the store is loaded again.
        CRegistry reg(store);
        ASSERT_EQ(reg.Open(HKEY_CURRENT_USER, "%s", kHostCommandsKey), 0);
        // A number where a text is expected is ignored, and the default template is kept.
        reg.WriteDword("Services", 1);  // not text: the default stays
    }
    HostCommandPrograms loaded;
    loaded.Load(store);
    EXPECT_EQ(loaded.Template(HostCommandKind::EventViewer), "konsole -e ssh #HOSTNAME#");
    EXPECT_EQ(loaded.Template(HostCommandKind::Services),
              HostCommandPrograms::DefaultTemplate(HostCommandKind::Services));
    // Equals the default chosen now that xfreerdp is executable.
    EXPECT_EQ(loaded.Template(HostCommandKind::RemoteDesktop), "xfreerdp /v:#HOSTNAME#");
}

}  // namespace
