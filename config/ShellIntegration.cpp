/*
 * Keeps the current user's autostart entry, session file type, desktop entry, default-application
 * choice and program icon in XDG files, with every path built from m_dirs. An entry counts as this
 * program's when ExecContains finds m_strProgramPath in its resolved command, and the same test
 * drives both the Is… queries and the choice between a packaged entry and a user-written one.
 * Files are written through WriteFileAtomically, and helper tools that refresh desktop caches run
 * through RunQuietly without a shell and with their output discarded. ProgramPathFromArgv0
 * supplies the absolute path that the written entries carry.
 */
#include "config/ShellIntegration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "config/ProductInfo.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopEntry.h"

// The process environment, passed to posix_spawnp so that helper tools inherit this program's
// variables.
extern char** environ;

namespace {

// The most bytes read from any entry, list or icon file: 1u << 20 is 1,048,576.
constexpr std::size_t kMaxEntryBytes = 1u << 20;
constexpr const char* kEntryGroup = "Desktop Entry";
constexpr const char* kDefaultsGroup = "Default Applications";

// The icon text is embedded at build time; InstallIcon compares the user's copy with it and writes
// it.
constexpr const char kProgramIconSvg[] =
#include "ProgramIconSvg.inc"
    ;

// Takes the Exec value of the entry group, splits it into arguments and resolves a bare first
// argument through PATH. It then rejoins the arguments with single spaces and searches for the
// program path. For example, Exec=tool /i with tool in /usr/bin becomes "/usr/bin/tool /i", which
// contains "/usr/bin/tool".
bool ExecContains(const std::string& entryText, const std::string& programPath) {
    auto exec = DesktopEntryValue(entryText, kEntryGroup, "Exec");
    if (!exec) return false;
    std::vector<std::string> args = DesktopExecSplit(*exec);
    // A packaged entry names the program as found on PATH.
    if (!args.empty() && args[0].find('/') == std::string::npos) {
        args[0] = ProgramPathFromArgv0(args[0].c_str());
    }
    std::string joined;
    for (const std::string& arg : args) {
        if (!joined.empty()) joined += ' ';
        joined += arg;
    }
    // An empty program path never matches; otherwise find("") would accept every entry.
    return !programPath.empty() && joined.find(programPath) != std::string::npos;
}

// Runs a helper tool without a shell and waits for it; a missing tool is fine.
void RunQuietly(const std::vector<std::string>& argv) {
    // The pointers point into argv's strings, which must outlive the spawn; the trailing null ends
    // the list as exec requires.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error of the tool go to /dev/null, so its messages never reach
    // this program's terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // posix_spawnp searches PATH for the tool; if the spawn fails, for example because the tool is
    // missing, nothing is waited for or reported.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status;
        // Waits again after a signal interrupts waitpid, so the child is always reaped; its exit
        // status is ignored.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

// A missing or unreadable file reads as empty, which here is the same as a file with no content.
std::string ReadText(const std::string& path) {
    return ReadWholeFile(path, kMaxEntryBytes).value_or(std::string());
}

}  // namespace

// Autostart and mimeapps.list live under the config home; the desktop entry, MIME package and icon
// live under the data home.
std::string ShellIntegration::AutostartFile() const {
    return m_dirs.configHome + "/autostart/" + kDesktopFileName;
}
std::string ShellIntegration::DesktopFile() const {
    return m_dirs.dataHome + "/applications/" + kDesktopFileName;
}
std::string ShellIntegration::MimePackageFile() const {
    return m_dirs.dataHome + "/mime/packages/orvane.xml";
}
std::string ShellIntegration::MimeAppsFile() const {
    return m_dirs.configHome + "/mimeapps.list";
}
std::string ShellIntegration::IconFile() const {
    return m_dirs.dataHome + "/icons/hicolor/scalable/apps/" + kIconName + ".svg";
}

const char* ShellIntegration::IconSvg() {
    return kProgramIconSvg;
}

// Searches the system data folders in their order; an entry with the same file name whose command
// names another program is passed over.
std::string ShellIntegration::InstalledDesktopFile() const {
    for (const std::string& folder : m_dirs.dataDirs) {
        std::string path = folder + "/applications/" + kDesktopFileName;
        auto entry = ReadWholeFile(path, kMaxEntryBytes);
        if (entry && ExecContains(*entry, m_strProgramPath)) return path;
    }
    return {};
}

// If a system theme already has the icon, nothing is written to the user's theme.
void ShellIntegration::InstallIcon() const {
    // An installed program has its icons in the system theme.
    for (const std::string& folder : m_dirs.dataDirs) {
        struct stat st {};
        std::string icon = folder + "/icons/hicolor/scalable/apps/" + kIconName + ".svg";
        if (::stat(icon.c_str(), &st) == 0) return;
    }
    // The icon is not rewritten when the user's copy is identical, so the theme folder's time
    // changes only on a real change.
    if (ReadText(IconFile()) == kProgramIconSvg) return;
    if (!WriteFileAtomically(IconFile(), kProgramIconSvg)) return;
    // Icon caches notice a change by the theme folder's time; a user cache is rebuilt.
    const std::string theme = m_dirs.dataHome + "/icons/hicolor";
    ::utimes(theme.c_str(), nullptr);
    // The cache is rebuilt only where the user's theme already has one; without a cache file the
    // touched folder time is enough.
    struct stat st {};
    if (::stat((theme + "/icon-theme.cache").c_str(), &st) == 0)
        RunQuietly({"gtk-update-icon-cache", "-q", "-t", "-f", theme});
}

// Missing file, Hidden=true, or a command without this program all read as not registered.
bool ShellIntegration::IsAutostartRegistered() const {
    auto text = ReadWholeFile(AutostartFile(), kMaxEntryBytes);
    if (!text) return false;
    // A hidden entry is the desktop's way of switching an autostart off.
    if (DesktopEntryValue(*text, kEntryGroup, "Hidden").value_or("") == "true") return false;
    return ExecContains(*text, m_strProgramPath);
}

// Switching off unlinks the entry; a missing file is ignored.
void ShellIntegration::SetAutostart(bool on) const {
    if (!on) {
        ::unlink(AutostartFile().c_str());
        return;
    }
    std::string entry = "[Desktop Entry]\nType=Application\nName=";
    entry += kProductName;
    entry += "\nComment=Watch the computers of your network\nExec=";
    // The path is quoted for Exec and then escaped as a desktop-entry value; /i is the argument
    // the autostarted program gets.
    entry += DesktopEscapeValue(DesktopExecQuote(m_strProgramPath) + " /i");
    entry += "\nIcon=";
    entry += kIconName;
    entry += "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    // The icon is installed before the entry that names it is written.
    InstallIcon();
    WriteFileAtomically(AutostartFile(), entry);
}

// Only the session extension can be registered. The handler is the first desktop ID of the type's
// default list, so "a.desktop;b.desktop;" gives "a.desktop".
bool ShellIntegration::IsFileTypeRegistered(const std::string& extension) const {
    if (extension != kSessionExtension) return false;
    // The default application of the type, then that entry's command.
    auto defaults = ReadWholeFile(MimeAppsFile(), kMaxEntryBytes);
    if (!defaults) return false;
    auto handler = DesktopEntryValue(*defaults, kDefaultsGroup, kSessionMimeType);
    if (!handler || handler->empty()) return false;
    std::string desktopId = handler->substr(0, handler->find(';'));
    // An ID with a slash is refused, so the joined path stays inside an applications folder.
    if (desktopId.find('/') != std::string::npos) return false;
    std::vector<std::string> folders{m_dirs.dataHome};
    folders.insert(folders.end(), m_dirs.dataDirs.begin(), m_dirs.dataDirs.end());
    // The user's data home comes first, so a user entry of the same name hides a system one.
    for (const std::string& folder : folders) {
        auto entry = ReadWholeFile(folder + "/applications/" + desktopId, kMaxEntryBytes);
        // The first folder holding the file decides the answer, even when its command is not this
        // program.
        if (entry) return ExecContains(*entry, m_strProgramPath);
    }
    return false;
}

void ShellIntegration::SetFileTypeRegistration(const std::string& extension, bool on) const {
    if (extension != kSessionExtension) return;
    // Installed means that a system entry runs this program; in that case no user entry or MIME
    // package is written.
    bool installed = !InstalledDesktopFile().empty();
    if (on && installed) {
        // The package's entry and type serve. An entry of the user's under the same name
        // would hide it (a build run from elsewhere wrote it) or repeat it.
        ::unlink(DesktopFile().c_str());
    } else if (on) {
        // The type's glob is "*" followed by the extension, so ".x" becomes "*.x".
        std::string mime =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"" +
            std::string(kSessionMimeType) + "\">\n    <comment>" + kFileTypeDescription +
            "</comment>\n    <glob pattern=\"*" + extension +
            "\"/>\n  </mime-type>\n</mime-info>\n";
        WriteFileAtomically(MimePackageFile(), mime);

        std::string entry = "[Desktop Entry]\nType=Application\nName=";
        entry += kProductName;
        entry += "\nComment=Watch the computers of your network\nExec=";
        // %f lets the desktop pass a single opened file's path as the argument.
        entry += DesktopEscapeValue(DesktopExecQuote(m_strProgramPath) + " %f");
        entry += "\nIcon=";
        entry += kIconName;
        entry += "\nMimeType=";
        entry += kSessionMimeType;
        // MimeType and Categories are lists, and each ends with ';'.
        entry += ";\nTerminal=false\nCategories=System;Monitor;\n";
        InstallIcon();
        WriteFileAtomically(DesktopFile(), entry);
    }
    // The default choice is rewritten for both on and off; off passes an empty optional as the
    // value.
    std::string current = ReadText(MimeAppsFile());
    std::optional<std::string> handler;
    if (on) handler = std::string(kDesktopFileName) + ';';
    std::string updated = DesktopEntryWithValue(current, kDefaultsGroup, kSessionMimeType, handler);
    // The file is written only when its text changes.
    if (updated != current) WriteFileAtomically(MimeAppsFile(), updated);
    // The caches are refreshed on every call, even when nothing was written.
    NotifyAssociationsChanged();
}

// Each tool runs only if its folder exists, and the same stat buffer is reused for both checks.
void ShellIntegration::NotifyAssociationsChanged() const {
    struct stat st {};
    std::string mimeDir = m_dirs.dataHome + "/mime";
    if (::stat((mimeDir + "/packages").c_str(), &st) == 0) {
        RunQuietly({"update-mime-database", mimeDir});
    }
    std::string appsDir = m_dirs.dataHome + "/applications";
    if (::stat(appsDir.c_str(), &st) == 0) {
        RunQuietly({"update-desktop-database", appsDir});
    }
}

// Null, empty and absolute arguments are returned as they are, an argument containing a slash is
// joined to the working folder, and a bare name is looked up in PATH.
std::string ProgramPathFromArgv0(const char* argv0) {
    std::string arg = argv0 ? argv0 : "";
    if (arg.empty() || arg[0] == '/') return arg;
    if (arg.find('/') != std::string::npos) {
        // If the working folder cannot be read, for example because it is longer than 4096 bytes,
        // the relative argument is returned.
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) {
            std::string path = std::string(cwd) + '/' + arg;
            // "./orvane" reads better as "/dir/orvane".
            while (path.find("/./") != std::string::npos) path.replace(path.find("/./"), 3, "/");
            return path;
        }
        return arg;
    }
    const char* pathVar = std::getenv("PATH");
    std::string dirs = pathVar ? pathVar : "";
    std::size_t start = 0;
    // Using <= lets a trailing empty field after a final colon be visited. Empty fields are
    // skipped, so "/usr/bin::/bin" searches only /usr/bin and /bin.
    while (start <= dirs.size()) {
        std::size_t colon = dirs.find(':', start);
        // For the last field colon is npos, which serves as the substr length to take the rest of
        // the string.
        std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
        if (!dir.empty()) {
            std::string candidate = dir + '/' + arg;
            if (::access(candidate.c_str(), X_OK) == 0) {
                // A relative PATH entry such as "bin" yields "bin/tool"; recursing on it resolves
                // it against the working folder.
                return candidate[0] == '/' ? candidate : ProgramPathFromArgv0(candidate.c_str());
            }
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // A name found in no PATH folder is returned bare.
    return arg;
}
