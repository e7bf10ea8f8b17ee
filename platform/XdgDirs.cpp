/*
 * Resolves the home folder and the XDG config, data and data-search folders from the environment
 * at each call, falling back on the password database and the standard defaults.
 */
#include "platform/XdgDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    // With neither HOME nor a password entry, the root folder is used so callers always get a
    // path.
    return "/";
}

// The XDG rules ignore relative paths in these variables.
static std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return (value && value[0] == '/') ? std::string(value) : std::string();
}

XdgDirs XdgDirs::FromEnvironment() {
    XdgDirs dirs;
    dirs.configHome = AbsoluteEnv("XDG_CONFIG_HOME");
    if (dirs.configHome.empty()) {
        dirs.configHome = HomeDirectory() + "/.config";
    }
    dirs.dataHome = AbsoluteEnv("XDG_DATA_HOME");
    if (dirs.dataHome.empty()) {
        dirs.dataHome = HomeDirectory() + "/.local/share";
    }
    const char* list = std::getenv("XDG_DATA_DIRS");
    std::string all = (list && *list) ? list : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t colon = all.find(':', start);
        std::string item =
            all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Empty and relative items are dropped: "/opt/share::rel:/usr/share" gives /opt/share and
        // /usr/share. A set variable with no absolute item leaves dataDirs empty rather than using
        // the defaults.
        if (!item.empty() && item[0] == '/') {
            dirs.dataDirs.push_back(item);
        }
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    return dirs;
}
