#pragma once

#include <string>
#include <vector>

// The XDG base folders of the current user, read from the environment when asked so that
// tests can point them at temporary folders.
struct XdgDirs {
    std::string configHome;             // $XDG_CONFIG_HOME or ~/.config
    std::string dataHome;               // $XDG_DATA_HOME or ~/.local/share
    std::vector<std::string> dataDirs;  // $XDG_DATA_DIRS or /usr/local/share:/usr/share

    static XdgDirs FromEnvironment();
};

// $HOME, or the password database's home folder when HOME is unset.
std::string HomeDirectory();
