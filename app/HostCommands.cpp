#include "app/HostCommands.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "config/Registry.h"
#include "engine/Pdh.h"

extern char** environ;

namespace {

constexpr HostCommandInfo kTable[] = {
    {HostCommandKind::RemoteDesktop, 32794, "Remote Desktop Connect...", "RemoteDesktop", false,
     57369, "Failed to execute '%s' for remote desktop connection.", true},
    {HostCommandKind::ComputerManagement, 32799, "Computer Management...", "ComputerManagement",
     true, 57376, "Failed to open remote computer management for host '%s'.", false},
    {HostCommandKind::SharedFolders, 32800, "Shared Folders...", "SharedFolders", true, 57378,
     "Failed to open remote shared folder management for host '%s'.", false},
    {HostCommandKind::EventViewer, 32795, "Event Viewer...", "EventViewer", true, 57370,
     "Failed to view remote event log for host '%s'.", false},
    {HostCommandKind::Services, 32801, "Services...", "Services", true, 57377,
     "Failed to open remote service management for host '%s'.", false},
    {HostCommandKind::Custom, 57400, nullptr, nullptr, true, 57400,
     "Failed to execute custom command '%s'.", true},
};

constexpr bool InKindOrder() {
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        if (static_cast<std::size_t>(kTable[i].kind) != i) return false;
    }
    return true;
}
static_assert(InKindOrder(), "HostCommandFor indexes the table by kind");

std::size_t Slot(HostCommandKind kind) {
    return static_cast<std::size_t>(kind);
}

bool IsExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Looks the program up as posix_spawnp will.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= dirs.size()) {
        std::size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        if (IsExecutable((dir.empty() ? std::string(".") : dir) + "/" + program)) return true;
        begin = end + 1;
    }
    return false;
}

std::string Format(const char* format, const std::string& argument) {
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
    if (host.GetLogin()) tags.userName = host.GetUserName();
    return tags;
}

std::span<const HostCommandInfo> HostCommandTable() {
    return kTable;
}

const HostCommandInfo& HostCommandFor(HostCommandKind kind) {
    return kTable[Slot(kind)];
}

const HostCommandInfo* HostCommandById(int commandId) {
    for (const HostCommandInfo& info : kTable) {
        if (info.commandId == commandId) return &info;
    }
    return nullptr;
}

HostCommandPrograms::HostCommandPrograms() {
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
            // "--" ends ssh's options, so an address starting with '-' is never one.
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
    reg.Create(HKEY_CURRENT_USER, "%s", kHostCommandsKey);
    for (const HostCommandInfo& info : kTable) {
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
    return kind == HostCommandKind::Custom ? none : m_templates[Slot(kind)];
}

void HostCommandPrograms::SetTemplate(HostCommandKind kind, std::string text) {
    if (kind != HostCommandKind::Custom) m_templates[Slot(kind)] = std::move(text);
}

std::vector<std::string> SplitCommandLine(const std::string& text, std::string& error) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // a quote starts a word even when it stays empty
    error.clear();
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c)) {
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
            word.append(text, i + 1, close - i - 1);
            inWord = true;
            i = close;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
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
    const std::string userAtAddress =
        tags.userName.empty() ? tags.address : tags.userName + "@" + tags.address;
    const std::string* values[] = {&tags.host, &tags.address, &tags.userName, &userAtAddress};
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '#') {
            for (std::size_t t = 0; t < std::size(kHostTags); ++t) {
                const std::string_view tag = kHostTags[t];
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
    for (std::string& arg : argv) arg = ReplaceHostTags(arg, tags);
    if (argv.front().empty()) {
        error = "the command line names no program";
        return {};
    }
    return argv;
}

int StartDetached(const std::vector<std::string>& argv, std::string& error) {
    error.clear();
    if (argv.empty() || argv.front().empty()) {
        error = "no program to start";
        return EINVAL;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Sockets, databases and pipes of this process are none of the tool's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Signals this process ignores (SIGPIPE) would stay ignored across exec.
    sigset_t all;
    sigfillset(&all);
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
    if (result != 0) {
        error = argv.front() + ": " + std::strerror(result);
        return result;
    }
    // Reap it whenever it ends, so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

HostCommandResult RunHostCommand(HostCommandKind kind, const std::string& templ,
                                 const HostCommandTags& tags) {
    const HostCommandInfo& info = HostCommandFor(kind);
    HostCommandTags used = tags;
    if (!info.withLogin) used.userName.clear();

    HostCommandResult result;
    result.commandLine = ReplaceHostTags(templ, used);
    result.argv = ExpandHostCommand(templ, used, result.detail);
    if (result.argv.empty()) {
        result.error = EINVAL;
    } else {
        result.error = StartDetached(result.argv, result.detail);
    }
    if (result.error != 0) {
        result.message =
            Format(info.message, info.messageNamesLine ? result.commandLine : used.address);
    }
    return result;
}
