#pragma once

#include <string>

#include "platform/XdgDirs.h"

// Starting with the desktop session and the session file association, kept in the XDG files
// of the current user:
// - autostart: $XDG_CONFIG_HOME/autostart/orvane.desktop, Exec = "<program>" /i;
// - association: the MIME type of *.orv ($XDG_DATA_HOME/mime/packages), the program's desktop
//   entry ($XDG_DATA_HOME/applications/orvane.desktop, Exec = "<program>" %f) and the default
//   application for the type in $XDG_CONFIG_HOME/mimeapps.list.
// Both entries show the program's icon (Icon = orvane), which writing either one installs into
// the user's hicolor icon theme ($XDG_DATA_HOME/icons/hicolor/scalable/apps/orvane.svg).
// An installed program (its desktop entry and icon in $XDG_DATA_DIRS) uses those instead and
// writes only the default-application choice and the autostart entry.
// An entry counts as ours when its command contains the program path, so a moved program reads
// as not registered. Failures to write are not reported.
// The icon name of the desktop entries.
inline constexpr const char* kIconName = "orvane";

class ShellIntegration {
public:
    ShellIntegration(std::string programPath, XdgDirs dirs)
        : m_strProgramPath(std::move(programPath)), m_dirs(std::move(dirs)) {}

    bool IsAutostartRegistered() const;
    void SetAutostart(bool on) const;

    bool IsFileTypeRegistered(const std::string& extension) const;
    // Off removes only the default-application choice; the type and desktop entry stay.
    void SetFileTypeRegistration(const std::string& extension, bool on) const;

    const std::string& ProgramPath() const { return m_strProgramPath; }
    std::string AutostartFile() const;
    std::string DesktopFile() const;
    std::string MimePackageFile() const;
    std::string MimeAppsFile() const;
    std::string IconFile() const;
    // The program's entry as a package installed it in a system data folder (its command is
    // this program), or empty. Registering then uses it instead of writing one of the user's.
    std::string InstalledDesktopFile() const;
    // The icon as installed (SVG).
    static const char* IconSvg();

private:
    // Writes the icon when it is missing or differs; tells the theme's cache about it.
    void InstallIcon() const;
    // The desktop caches of types and applications, refreshed when the tools exist.
    void NotifyAssociationsChanged() const;

    std::string m_strProgramPath;
    XdgDirs m_dirs;
};

// The program's path as the first command-line argument gives it, made absolute (against the
// working folder, or through PATH for a bare name) so that entries written from it work from
// anywhere.
std::string ProgramPathFromArgv0(const char* argv0);
