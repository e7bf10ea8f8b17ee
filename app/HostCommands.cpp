/*
 * Starts external tools for a host. A fixed table describes each command kind, and
 * HostCommandPrograms holds an editable command-line template per kind, with defaults chosen by
 * what is on PATH, loaded from and saved to the registry. RunHostCommand splits a template
 * shell-style into arguments and replaces its #tags# with the host's name, address and user.
 * StartDetached then spawns the result in a session of its own with posix_spawnp. A detached
 * thread reaps every child; when a ToolWatch is asked for, it also copies the child's error output
 * from an unnamed file and reports its exit status or signal within the watch time. Failure texts
 * are built from the start error or from that outcome.
 */
#include "app/HostCommands.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "config/ProductInfo.h"
#include "config/Registry.h"
#include "engine/Pdh.h"

// posix_spawnp is handed this process's environment, so the tool sees the same PATH, display and
// so on.
extern char** environ;

namespace {

// Rows must stay in HostCommandKind order, which the static_assert below checks. The Custom row
// has null pointers where the others have their menu text and value name; Load, Save and
// HostCommandSettingText test for these.
constexpr HostCommandInfo kTable[] = {
    {HostCommandKind::RemoteDesktop, 32794, "Remote Desktop Connect...", "RemoteDesktop", false,
     57369, "Failed to execute '%s' for remote desktop connection.", true,
     "Remote Desktop: an RDP client (xfreerdp or remmina) connected to the host"},
    {HostCommandKind::ComputerManagement, 32799, "Computer Management...", "ComputerManagement",
     true, 57376, "Failed to open remote computer management for host '%s'.", false,
     "Computer Management: the host's web console (port 9090) in the browser"},
    {HostCommandKind::SharedFolders, 32800, "Shared Folders...", "SharedFolders", true, 57378,
     "Failed to open remote shared folder management for host '%s'.", false,
     "Shared Folders: the file sharing page of the host's web console in the browser"},
    {HostCommandKind::EventViewer, 32795, "Event Viewer...", "EventViewer", true, 57370,
     "Failed to view remote event log for host '%s'.", false,
     "Event Viewer: the host's journal in a terminal over SSH"},
    {HostCommandKind::Services, 32801, "Services...", "Services", true, 57377,
     "Failed to open remote service management for host '%s'.", false,
     "Services: the services page of the host's web console in the browser"},
    {HostCommandKind::Custom, 57400, nullptr, nullptr, true, 57400,
     "Failed to execute custom command '%s'.", true, "The custom command of the Advanced settings"},
};

// Terminal programs in the order they are looked for, with the option after which each takes
// the command to run in it.
constexpr struct {
    const char* program;
    const char* runOption;
} kTerminals[] = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
    {"xfce4-terminal", "-x"},      {"mate-terminal", "-x"},  {"xterm", "-e"},
};

constexpr bool InKindOrder() {
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        if (static_cast<std::size_t>(kTable[i].kind) != i) return false;
    }
    return true;
}
// A kind added out of order fails to compile rather than return another kind's row.
static_assert(InKindOrder(), "HostCommandFor indexes the table by kind");

std::size_t Slot(HostCommandKind kind) {
    return static_cast<std::size_t>(kind);
}

// Only a regular file that access reports as executable counts; a directory with the program's
// name does not.
bool IsExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Looks the program up as posix_spawnp will.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to a common default list of directories.
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    // The <= test lets a trailing colon yield a final empty entry: "/usr/bin:" checks /usr/bin and
    // then ".".
    while (begin <= dirs.size()) {
        std::size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        // An empty entry means the current directory.
        if (IsExecutable((dir.empty() ? std::string(".") : dir) + "/" + program)) return true;
        begin = end + 1;
    }
    return false;
}

std::string Format(const char* format, const std::string& argument) {
    // The first call only measures; the second writes into the string, using the extra byte
    // std::string keeps after its size for the terminating NUL. The format takes one %s.
    int size = std::snprintf(nullptr, 0, format, argument.c_str());
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, argument.c_str());
    return text;
}

}  // namespace

HostCommandTags HostCommandTags::ForHost(const CPDH& host) {
    HostCommandTags tags;
    tags.host = host.GetHost();
    tags.address = host.GetAddress();
    // The user name is filled in only when the host logs in with one, so #USER@HOSTIP# otherwise
    // expands to the address alone.
    if (host.GetLogin()) tags.userName = host.GetUserName();
    return tags;
}

std::span<const HostCommandInfo> HostCommandTable() {
    return kTable;
}

const HostCommandInfo& HostCommandFor(HostCommandKind kind) {
    // Indexes the table directly by kind; this relies on the table order checked above.
    return kTable[Slot(kind)];
}

// Linear search over the table; an unknown id gives nullptr.
const HostCommandInfo* HostCommandById(int commandId) {
    for (const HostCommandInfo& info : kTable) {
        if (info.commandId == commandId) return &info;
    }
    return nullptr;
}

HostCommandPrograms::HostCommandPrograms() {
    // Every slot starts at its default, and Custom's slot stays empty.
    for (std::size_t i = 0; i < m_templates.size(); ++i) {
        m_templates[i] = DefaultTemplate(static_cast<HostCommandKind>(i));
    }
}

std::string HostCommandPrograms::DefaultTemplate(HostCommandKind kind) {
    switch (kind) {
        case HostCommandKind::RemoteDesktop:
            if (!OnPath("xfreerdp") && OnPath("xfreerdp3")) return "xfreerdp3 /v:#HOSTNAME#";
            if (!OnPath("xfreerdp") && OnPath("remmina")) return "remmina -c rdp://#HOSTNAME#";
            return "xfreerdp /v:#HOSTNAME#";
        case HostCommandKind::EventViewer:
            // The first terminal program found; with none, the Debian name of the chosen one,
            // so the failure says that no terminal was found. "--" ends ssh's options, so an
            // address starting with '-' is never one.
            for (const auto& terminal : kTerminals) {
                if (OnPath(terminal.program)) {
                    return std::string(terminal.program) + " " + terminal.runOption +
                           " ssh -- #USER@HOSTIP# journalctl -f";
                }
            }
            return "x-terminal-emulator -e ssh -- #USER@HOSTIP# journalctl -f";
        // The host's web management console.
        case HostCommandKind::ComputerManagement:
            return "xdg-open https://#HOSTIP#:9090/system";
        case HostCommandKind::Services:
            return "xdg-open https://#HOSTIP#:9090/system/services";
        case HostCommandKind::SharedFolders:
            return "xdg-open https://#HOSTIP#:9090/file-sharing";
        case HostCommandKind::Custom:
            break;
    }
    return {};
}

void HostCommandPrograms::Load(const std::optional<RegistryStore>& store) {
    CRegistry reg = store ? CRegistry(*store) : CRegistry();
    // The same key serves Load and Save; a given store replaces the default registry location.
    reg.Create(HKEY_CURRENT_USER, "%s", kHostCommandsKey);
    for (const HostCommandInfo& info : kTable) {
        // Rows without a value name, such as Custom, are neither read nor written.
        if (!info.valueName) continue;
        std::string text;
        reg.ReadString(info.valueName, text, DefaultTemplate(info.kind));
        m_templates[Slot(info.kind)] = std::move(text);
    }
    reg.Close();
}

void HostCommandPrograms::Save(const std::optional<RegistryStore>& store) const {
    CRegistry reg = store ? CRegistry(*store) : CRegistry();
    reg.Create(HKEY_CURRENT_USER, "%s", kHostCommandsKey);
    for (const HostCommandInfo& info : kTable) {
        if (info.valueName) reg.WriteString(info.valueName, m_templates[Slot(info.kind)]);
    }
    reg.Close();
}

const std::string& HostCommandPrograms::Template(HostCommandKind kind) const {
    static const std::string none;
    // Custom always yields the same empty string; it is static so the returned reference stays
    // valid.
    return kind == HostCommandKind::Custom ? none : m_templates[Slot(kind)];
}

void HostCommandPrograms::SetTemplate(HostCommandKind kind, std::string text) {
    // Setting Custom is ignored: its command line is not kept here.
    if (kind != HostCommandKind::Custom) m_templates[Slot(kind)] = std::move(text);
}

// Shell-like word splitting without expansion. Blanks separate words, a backslash takes the next
// character literally, backslash-newline vanishes, single quotes keep everything up to the next
// one, and double quotes allow escapes only of $, `, " and backslash. `ssh -- "a b"` gives ssh,
// --, a b. On an unbalanced quote it returns no words and sets error with the quote's position
// counted from 1: in `echo 'x` the quote is at position 6.
std::vector<std::string> SplitCommandLine(const std::string& text, std::string& error) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // a quote starts a word even when it stays empty
    error.clear();
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c)) {
            // Runs of blanks close at most one word, so no empty words appear between them.
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '\\') {
            if (i + 1 == text.size()) {
                // Nothing left to escape: the backslash stands for itself.
                word += c;
                inWord = true;
            } else if (text[i + 1] == '\n') {
                ++i;
            } else {
                word += text[++i];
                inWord = true;
            }
        } else if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string::npos) {
                error = "unbalanced single quote at position " + std::to_string(i + 1);
                return {};
            }
            // The text between single quotes is copied verbatim, backslashes included.
            word.append(text, i + 1, close - i - 1);
            inWord = true;
            i = close;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                // Inside double quotes a backslash before any other character is kept: "a\b" gives
                // a\b.
                if (text[j] == '\\' && j + 1 < text.size()) {
                    const char next = text[j + 1];
                    if (next == '\n') {
                        ++j;
                        continue;
                    }
                    if (next == '$' || next == '`' || next == '"' || next == '\\') {
                        word += next;
                        ++j;
                        continue;
                    }
                }
                word += text[j];
            }
            // The scan reached the end without a closing quote.
            if (j >= text.size()) {
                error = "unbalanced double quote at position " + std::to_string(i + 1);
                return {};
            }
            inWord = true;
            i = j;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::string ReplaceHostTags(const std::string& text, const HostCommandTags& tags) {
    // With user admin and address host1 this gives admin@host1; with no user name it is just
    // host1.
    const std::string userAtAddress =
        tags.userName.empty() ? tags.address : tags.userName + "@" + tags.address;
    // values[t] is used for kHostTags[t], so the two lists must stay in the same order.
    const std::string* values[] = {&tags.host, &tags.address, &tags.userName, &userAtAddress};
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '#') {
            for (std::size_t t = 0; t < std::size(kHostTags); ++t) {
                const std::string_view tag = kHostTags[t];
                // The first listed tag matching at this position wins. Replaced text is not
                // scanned again, so a host name containing a tag is copied as it is.
                if (text.compare(i, tag.size(), tag) == 0) {
                    result += *values[t];
                    i += tag.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) result += text[i++];
    }
    return result;
}

std::vector<std::string> ExpandHostCommand(const std::string& templ, const HostCommandTags& tags,
                                           std::string& error) {
    std::vector<std::string> argv = SplitCommandLine(templ, error);
    if (!error.empty()) return {};
    if (argv.empty()) {
        error = "the command line is empty";
        return {};
    }
    // Tags are replaced after splitting, so a host value holding spaces or quotes stays one
    // argument and is never parsed as command syntax.
    for (std::string& arg : argv) arg = ReplaceHostTags(arg, tags);
    // A template whose first word is only a tag can expand to nothing, e.g. #USER# with no user
    // name.
    if (argv.front().empty()) {
        error = "the command line names no program";
        return {};
    }
    return argv;
}

bool ToolWatch::Done() const {
    // Every member reads or writes the outcome under the mutex, because the watching thread
    // finishes it while others poll or wait.
    std::lock_guard lock(m_mutex);
    return m_bDone;
}

ToolOutcome ToolWatch::Outcome() const {
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

ToolOutcome ToolWatch::Wait() const {
    std::unique_lock lock(m_mutex);
    // Blocks until Finish has run once; the predicate also guards against spurious wakeups.
    m_done.wait(lock, [this] { return m_bDone; });
    return m_outcome;
}

void ToolWatch::Finish(ToolOutcome outcome) {
    std::lock_guard lock(m_mutex);
    // Only the first Finish counts; later ones change nothing.
    if (m_bDone) return;
    m_outcome = std::move(outcome);
    m_bDone = true;
    m_done.notify_all();
}

namespace {

constexpr std::size_t kMaxErrorLine = 300;

// The first line with text in what the program wrote, trimmed and cut to a readable length.
std::string FirstLine(const std::string& output) {
    // Walks the output line by line, skipping lines that are empty or hold only white space.
    std::size_t begin = 0;
    while (begin < output.size()) {
        // Output without a final newline ends its last line at the end of the text.
        std::size_t end = std::min(output.find('\n', begin), output.size());
        std::size_t first = output.find_first_not_of(" \t\r\f\v", begin);
        if (first != std::string::npos && first < end) {
            // end - 1 is safe here because first < end; the search stays inside the current line.
            std::size_t last = output.find_last_not_of(" \t\r\f\v", end - 1);
            std::string line = output.substr(first, last + 1 - first);
            // Lines longer than 300 characters are cut there and marked with "...".
            if (line.size() > kMaxErrorLine) line = line.substr(0, kMaxErrorLine) + "...";
            return line;
        }
        begin = end + 1;
    }
    return {};
}

// Reaps the program. While it is watched, copies what it writes to its error output (a file
// of its own) to ours, and tells the watch how it ended within the watch time; after that its
// error output stays in that file, which goes away with the program, so a program that
// outlives this process never writes into a closed pipe.
void WatchTool(pid_t pid, int errorFd, std::shared_ptr<ToolWatch> watch,
               std::chrono::milliseconds watchTime) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + watchTime;
    std::string start;  // the first bytes of its error output
    off_t copied = 0;
    int status = 0;
    bool reaped = false;

    // Copies what was written since the last call.
    auto copy = [&] {
        if (errorFd < 0) return;
        char buffer[4096];
        for (;;) {
            // pread reads at our own count without moving the file offset that the child shares
            // through its duplicate, so the child's later writes still land at the end of what it
            // wrote.
            const ssize_t n = ::pread(errorFd, buffer, sizeof buffer, copied);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            copied += n;
            ssize_t written = 0;
            while (written < n) {
                const ssize_t w = ::write(STDERR_FILENO, buffer + written, n - written);
                // A failed write to our error output drops the rest of that chunk; reading goes
                // on.
                if (w <= 0) break;
                written += w;
            }
            // Only about the first 4 KB are kept (a chunk may take it a little past that), enough
            // for FirstLine.
            if (start.size() < 4096) start.append(buffer, std::size_t(n));
        }
    };

    if (watch) {
        for (;;) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            // An error other than EINTR also counts as reaped, so neither loop can spin forever on
            // a pid that can't be waited for.
            reaped = r == pid || (r < 0 && errno != EINTR);
            // Copying after waitpid means that, once the child has ended, its last output is read
            // before the loop stops.
            copy();
            if (reaped || Clock::now() >= deadline) break;
            ::poll(nullptr, 0, 50);
        }
        ToolOutcome outcome;
        // If the deadline came first, the outcome stays as default with ended false, and the watch
        // still finishes, so waiters learn the program was still running.
        if (reaped) {
            outcome.ended = true;
            // A status that is neither an exit nor a signal leaves failed unset.
            if (WIFEXITED(status)) {
                outcome.exitStatus = WEXITSTATUS(status);
                outcome.failed = outcome.exitStatus != 0;
            } else if (WIFSIGNALED(status)) {
                outcome.signal = WTERMSIG(status);
                outcome.failed = true;
            }
            outcome.firstErrorLine = FirstLine(start);
        }
        watch->Finish(std::move(outcome));
    }
    // Closing our descriptor does not cut off the child, which keeps its own; the unnamed file
    // goes away once the last one is closed.
    if (errorFd >= 0) ::close(errorFd);
    // After the watch, blocks until the child ends, however long that takes.
    while (!reaped) {
        const pid_t r = ::waitpid(pid, &status, 0);
        reaped = r == pid || (r < 0 && errno != EINTR);
    }
}

// A file for a program's error output that no name leads to; -1 when none can be made.
int AnonymousFile() {
    // On disk rather than in the small memory file systems, should a program be talkative.
    const char* const dirs[] = {std::getenv("TMPDIR"), "/var/tmp", "/tmp"};
    // O_TMPFILE makes a file with no name in the directory. Where a file system lacks it, a named
    // temporary file is made and unlinked at once, for the same effect.
    for (const char* dir : dirs) {
        // An unset or empty TMPDIR is skipped.
        if (!dir || !*dir) continue;
        const int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        std::string path = std::string(dir) + "/orvane-tool-XXXXXX";
        const int temp = ::mkostemp(path.data(), O_CLOEXEC);
        if (temp >= 0) {
            ::unlink(path.c_str());
            return temp;
        }
    }
    return -1;
}

}  // namespace

// Returns 0 on success or an errno-style code, with error describing the failure. When watch is
// given, it receives a new ToolWatch only after a successful start.
int StartDetached(const std::vector<std::string>& argv, std::string& error,
                  std::shared_ptr<ToolWatch>* watch, std::chrono::milliseconds watchTime) {
    error.clear();
    // Cleared first, so after a failure the caller holds no stale watch.
    if (watch) watch->reset();
    if (argv.empty() || argv.front().empty()) {
        error = "no program to start";
        return EINVAL;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // posix_spawnp takes non-const pointers; the strings in argv outlive the call, and args ends
    // with the nullptr it requires.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // The error output of a watched program goes to a file the watching thread reads.
    const int errorFd = watch ? AnonymousFile() : -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool gets no input from us: its standard input reads from /dev/null.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Without a watch, the tool inherits our error output.
    if (errorFd >= 0) posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    // Sockets, databases and pipes of this process are none of the tool's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    // The child starts with no blocked signals, whatever the calling thread blocks.
    posix_spawnattr_setsigmask(&attr, &none);
    // Signals this process ignores (SIGPIPE) would stay ignored across exec.
    sigset_t all;
    sigfillset(&all);
    // SIGKILL and SIGSTOP cannot have their action set, so they are taken out of the set.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attr, &all);
    // A session of its own: closing our terminal or our exit does not take the tool along.
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int result = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // On failure the unnamed file is closed here, since no thread will own it.
    if (result != 0) {
        if (errorFd >= 0) ::close(errorFd);
        error = argv.front() + ": " + std::strerror(result);
        return result;
    }
    std::shared_ptr<ToolWatch> watched;
    // The caller and the watching thread share the same ToolWatch.
    if (watch) watched = *watch = std::make_shared<ToolWatch>();
    // Reaps the program whenever it ends, so it never lingers as a zombie.
    std::thread(WatchTool, pid, errorFd, std::move(watched), watchTime).detach();
    return 0;
}

namespace {

// Only the program names are compared. Because DefaultTemplate looks at PATH on each call, this
// matches whichever terminal the default would choose now.
bool IsDefaultTemplate(HostCommandKind kind, const std::vector<std::string>& argv) {
    std::string error;
    const std::vector<std::string> defaults =
        SplitCommandLine(HostCommandPrograms::DefaultTemplate(kind), error);
    return !argv.empty() && !defaults.empty() && defaults.front() == argv.front();
}

// Why a start failed, and where another program is chosen.
std::string StartFailureReason(HostCommandKind kind, const HostCommandResult& result) {
    // No arguments means the template could not be used; detail holds the reason from parsing or
    // expansion.
    if (result.argv.empty()) {
        return "The command line cannot be used: " + result.detail + ". Change it in " +
               HostCommandSettingText(kind) + ".";
    }
    const std::string& program = result.argv.front();
    // ENOENT from posix_spawnp means the program was not found on PATH.
    if (result.error == ENOENT) {
        std::string text;
        // The Event Viewer default falls back to a terminal name even when none is installed, so
        // its not-found case is reported as a missing terminal.
        if (kind == HostCommandKind::EventViewer && IsDefaultTemplate(kind, result.argv)) {
            text = "No terminal program was found ('" + program + "' is not installed). ";
        } else {
            text = "'" + program + "' was not found. ";
        }
        return text + "Install it, or choose another program with " + HostCommandSettingText(kind) +
               ".";
    }
    return "'" + program + "' could not be started: " + std::strerror(result.error) + ".";
}

}  // namespace

// Strips the '&' before an accelerator key and the trailing "...": "&Services..." gives
// "Services", and "&&" gives one '&'. Null menu text gives an empty name.
std::string HostCommandName(const HostCommandInfo& info) {
    std::string name;
    const std::string_view text = info.menuText ? info.menuText : "";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;  // "&&" is a literal '&'
        name += text[i];
    }
    if (name.ends_with("...")) name.resize(name.size() - 3);
    return name;
}

std::string HostCommandSettingText(HostCommandKind kind) {
    const HostCommandInfo& info = HostCommandFor(kind);
    // Only the Custom row has no menu text, so its command is found in the Command field instead.
    if (!info.menuText) return "the \"Command\" field of Settings > Advanced";
    return "the \"" + HostCommandName(info) + "\" line of Settings > Advanced - Host Commands";
}

std::string ToolFailureReason(const std::vector<std::string>& argv, const ToolOutcome& outcome) {
    // Empty when the tool did not fail, which includes one still running when the watch ended.
    if (!outcome.failed) return {};
    std::string text = "'" + (argv.empty() ? std::string() : argv.front()) + "' ended with ";
    // A signal takes precedence over an exit status, e.g. "'ssh' ended with exit status 255: "
    // followed by the tool's first error line.
    if (outcome.signal != 0) {
        text += "signal " + std::to_string(outcome.signal) + " (" + strsignal(outcome.signal) + ")";
    } else {
        text += "exit status " + std::to_string(outcome.exitStatus);
    }
    text += outcome.firstErrorLine.empty() ? "." : ": " + outcome.firstErrorLine;
    return text;
}

std::string HostCommandFailure(const HostCommandResult& result, const ToolOutcome& outcome) {
    // A start error takes precedence over the tool's outcome; with neither, the result is empty.
    if (result.error != 0) return result.message + "\n" + result.reason;
    if (!outcome.failed) return {};
    return result.message + "\n" + ToolFailureReason(result.argv, outcome);
}

HostCommandResult RunHostCommand(HostCommandKind kind, const std::string& templ,
                                 const HostCommandTags& tags, std::chrono::milliseconds watchTime) {
    const HostCommandInfo& info = HostCommandFor(kind);
    HostCommandTags used = tags;
    // Kinds that don't use the login lose the user name, so #USER@HOSTIP# expands to the address
    // alone.
    if (!info.withLogin) used.userName.clear();

    HostCommandResult result;
    // The whole template with tags replaced, for messages; it is filled in even when the template
    // cannot be parsed.
    result.commandLine = ReplaceHostTags(templ, used);
    result.argv = ExpandHostCommand(templ, used, result.detail);
    // A template that won't parse or expand is reported as EINVAL, with the reason left in detail.
    if (result.argv.empty()) {
        result.error = EINVAL;
    } else {
        result.error = StartDetached(result.argv, result.detail, &result.watch, watchTime);
    }
    // The message is the same whether the start or the program fails.
    result.message =
        Format(info.message, info.messageNamesLine ? result.commandLine : used.address);
    // A reason is added only for a failed start; a tool that fails after starting is explained
    // later by HostCommandFailure.
    if (result.error != 0) result.reason = StartFailureReason(kind, result);
    return result;
}
