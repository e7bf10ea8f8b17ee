/*
 * Finds the README to open: ReadmeCandidates lists paths best first, and FirstExistingFile picks
 * the first that is a regular file.
 */
#include "online/Documentation.h"

#include <filesystem>
#include <system_error>

#ifndef ORVANE_SOURCE_README
// Without the build's definition the last candidate is empty, which FirstExistingFile skips.
#define ORVANE_SOURCE_README ""
#endif

std::string FirstExistingFile(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
        // The error_code overload makes an unreadable path count as missing instead of throwing.
        std::error_code error;
        if (!path.empty() && std::filesystem::is_regular_file(path, error)) return path;
    }
    return {};
}

std::vector<std::string> ReadmeCandidates() {
    std::vector<std::string> folders;
    std::error_code error;
    // For a program at /opt/x/bin/orvane, two parent steps give /opt/x, so its folder is
    // /opt/x/share/doc/orvane. If the link cannot be read, only the system folder is used.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        folders.push_back((program.parent_path().parent_path() / "share/doc/orvane").string());
    folders.push_back("/usr/share/doc/orvane");
    std::vector<std::string> candidates;
    for (const std::string& folder : folders) {
        for (const char* name : {"README.html", "README.md", "README"}) {
            candidates.push_back(folder + "/" + name);
        }
    }
    candidates.push_back(ORVANE_SOURCE_README);
    return candidates;
}
