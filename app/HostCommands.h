#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/RegistryStore.h"

class CPDH;

// The remote tools of the host list's context menu, and how they are started: a command
// template is split into arguments like a POSIX shell's words (quotes and backslashes only:
// no expansion, no globbing, no operators), then the tags are replaced inside each argument,
// and the program is started directly, never through a shell. A host name holding spaces or
// shell characters therefore stays one argument and is never interpreted. Passwords are never
// part of the tags, so they never reach a command line or an environment.

// What the tags of a command become for one host.
struct HostCommandTags {
    std::string host;      // "#HOSTNAME#": the collector's host name
    std::string address;   // "#HOSTIP#": its dotted address, empty until resolved
    std::string userName;  // "#USERNAME#": the host's login user, empty without a login

    // The host's texts; the user name only when the host logs on with its own account.
    static HostCommandTags ForHost(const CPDH& host);
};

// "#USER@HOSTIP#" is "user@address" for a host with a login and the bare address otherwise,
// so an ssh destination carries the host's account only when it has one.
inline constexpr const char* kHostTags[] = {"#HOSTNAME#", "#HOSTIP#", "#USERNAME#",
                                            "#USER@HOSTIP#"};

enum class HostCommandKind {
    RemoteDesktop,
    ComputerManagement,
    SharedFolders,
    EventViewer,
    Services,
    Custom,
};

// One row of the command table. The message names the failing command line (Remote Desktop,
// custom command) or the host's address (the others).
struct HostCommandInfo {
    HostCommandKind kind;
    int commandId;            // menu command number
    const char* menuText;     // null for the custom command: its text is "CustomHostCmdName"
    const char* valueName;    // its template under kHostCommandsKey; null for the custom command
    bool withLogin;           // gets the host's user name; Remote Desktop never does
    int messageId;            // string-table number of the failure message
    const char* message;      // printf format with one %s
    bool messageNamesLine;    // %s is the command line after tag replacement, else the address
    const char* description;  // what the default program does on this system (a tool tip)
};

// In menu order.
std::span<const HostCommandInfo> HostCommandTable();
const HostCommandInfo& HostCommandFor(HostCommandKind kind);
// Null for a number that is not a host command.
const HostCommandInfo* HostCommandById(int commandId);

// Where the programs that answer the command table are kept (the custom command's line is the
// setting "CustomHostCmdRun" of the Advanced section instead).
inline constexpr const char* kHostCommandsKey =
    "Software\\Quenbury\\Orvane\\Settings\\Host Commands";

// The command templates of the five fixed commands, as settings with Linux defaults.
// User-interface thread only.
class HostCommandPrograms {
public:
    // Every command at its default.
    HostCommandPrograms();

    // Reads each template from the store (the current user's when none is given); a value
    // that is missing or not text keeps the default.
    void Load(const std::optional<RegistryStore>& store = std::nullopt);
    void Save(const std::optional<RegistryStore>& store = std::nullopt) const;

    // Empty for the custom command.
    const std::string& Template(HostCommandKind kind) const;
    void SetTemplate(HostCommandKind kind, std::string text);

    // Remote Desktop takes the first RDP client found on PATH (xfreerdp, xfreerdp3, remmina)
    // and names xfreerdp when there is none, so the failure says what to install.
    static std::string DefaultTemplate(HostCommandKind kind);

private:
    std::array<std::string, 5> m_templates;
};

// Splits a command line into arguments like a POSIX shell's word splitting: blanks (space,
// tab, new line) separate words; '...' keeps everything literally; "..." keeps everything but
// a backslash before $ ` " \ or a new line; outside quotes a backslash keeps the next
// character literally and a backslash before a new line joins the lines. Nothing else is
// special: $, `, ~, *, ;, | and the like stay as they are. '' and "" give an empty argument.
// On an unbalanced quote the result is empty and error says why.
std::vector<std::string> SplitCommandLine(const std::string& text, std::string& error);

// Replaces every tag of kHostTags in one pass from left to right; a replacement is never
// looked at again, so a host name holding a tag stays as it is.
std::string ReplaceHostTags(const std::string& text, const HostCommandTags& tags);

// Splits the template first, then replaces the tags inside each argument. Empty with error
// set when the template does not split or holds no program.
std::vector<std::string> ExpandHostCommand(const std::string& templ, const HostCommandTags& tags,
                                           std::string& error);

// What a started program did while it was watched.
struct ToolOutcome {
    bool ended = false;          // it ended within the watch time
    bool failed = false;         // ... with an exit status other than 0, or by a signal
    int exitStatus = 0;          // its exit status, when it exited
    int signal = 0;              // the signal that ended it, or 0
    std::string firstErrorLine;  // the first line it wrote to its error output, if any
};

// A started program, watched by a thread of its own for its first moments: tools such as
// xdg-open report their failure (no browser, no handler) only through their exit status and
// error output, which nobody would see otherwise. Thread-safe.
class ToolWatch {
public:
    // True once the program ended or the watch time passed; the outcome is final then.
    bool Done() const;
    ToolOutcome Outcome() const;
    // Waits until Done.
    ToolOutcome Wait() const;

    // Called by the watching thread.
    void Finish(ToolOutcome outcome);

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_done;
    bool m_bDone = false;
    ToolOutcome m_outcome;
};

// How long a started host command is watched for a failure.
inline constexpr std::chrono::milliseconds kToolWatchTime{5000};

// Starts the program argv[0] (looked up on PATH unless it holds a '/') with the arguments
// argv, without a shell, in a session of its own so that it outlives this process, with stdin
// from /dev/null, stdout and stderr shared with this process, no other descriptors, every
// signal at its default and none blocked, and this process's environment. The child is reaped
// by a detached thread. When watch is given, *watch reports how the program ended within
// watchTime; its error output then goes to a file of its own (never a pipe, which would break
// once this process has ended) whose contents the thread copies to ours while it watches.
// Returns 0, or the errno value of the failure (ENOENT for a program that does not exist)
// with error describing it.
int StartDetached(const std::vector<std::string>& argv, std::string& error,
                  std::shared_ptr<ToolWatch>* watch = nullptr,
                  std::chrono::milliseconds watchTime = kToolWatchTime);

struct HostCommandResult {
    int error = 0;                     // 0 or the errno value of the failed start
    std::string commandLine;           // the template with the tags replaced
    std::vector<std::string> argv;     // what was started (empty when it did not split)
    std::string message;               // the command's failure message, for a failed start or a
                                       // program that fails afterwards
    std::string reason;                // why it failed, in words for the user
    std::string detail;                // why, for a debug log or a test
    std::shared_ptr<ToolWatch> watch;  // the started program, while it is watched
};

// Starts one command for a host: the template is the command's program from
// HostCommandPrograms, or "CustomHostCmdRun" for the custom command. Remote Desktop never
// gets the user name. A program that starts is watched for watchTime: when it ends with a
// failure meanwhile, HostCommandFailure tells what to show.
HostCommandResult RunHostCommand(HostCommandKind kind, const std::string& templ,
                                 const HostCommandTags& tags,
                                 std::chrono::milliseconds watchTime = kToolWatchTime);

// The reason for a started command's failure: the program, its exit status (or signal) and
// the first line of its error output. Empty when the outcome is no failure.
std::string ToolFailureReason(const std::vector<std::string>& argv, const ToolOutcome& outcome);

// The message box text for a command that failed, to start or afterwards: the command's
// message, a new line and the reason. Empty when nothing failed.
std::string HostCommandFailure(const HostCommandResult& result, const ToolOutcome& outcome = {});

// A command's menu text as a name: without the mnemonic marker and the trailing "...".
std::string HostCommandName(const HostCommandInfo& info);

// Where the program that answers a command is chosen in the Settings dialog, e.g. "the
// "Event Viewer" line of Settings > Advanced - Host Commands".
std::string HostCommandSettingText(HostCommandKind kind);
