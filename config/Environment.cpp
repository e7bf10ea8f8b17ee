/*
 * Fills the start-up record of this machine: the kernel release from uname, split into major and
 * minor, and whether each /proc file the local collector starts from can be read. The first
 * unreadable or empty file is named and ends the probe with m_bPdh left at 0.
 */
#include "config/Environment.h"

#include <sys/utsname.h>

#include <cctype>

#include "platform/AtomicFile.h"

bool ParseKernelRelease(const std::string& release, uint32_t& major, uint32_t& minor) {
    std::size_t pos = 0;
    auto number = [&](uint32_t& out) {
        std::size_t begin = pos;
        uint64_t value = 0;
        // At most nine digits are taken, so value stays below 10^9 and fits the uint32_t;
        // "1234567890.1" stops after nine digits and then fails on the following '0', which is not
        // a dot.
        while (pos < release.size() && std::isdigit(static_cast<unsigned char>(release[pos])) &&
               pos - begin < 9) {
            value = value * 10 + static_cast<uint64_t>(release[pos++] - '0');
        }
        out = static_cast<uint32_t>(value);
        return pos > begin;
    };
    uint32_t maj = 0, min = 0;
    if (!number(maj) || pos >= release.size() || release[pos++] != '.' || !number(min)) {
        return false;
    }
    major = maj;
    minor = min;
    return true;
}

EnvironmentRecord ProbeEnvironment(const std::string& procRoot) {
    EnvironmentRecord env;
    utsname names{};
    if (::uname(&names) == 0) {
        env.m_strKernelRelease = names.release;
        ParseKernelRelease(env.m_strKernelRelease, env.m_dwOsMajor, env.m_dwOsMinor);
    }
    // The files every collector pass of the local machine starts from.
    for (const char* file : {"stat", "meminfo", "uptime", "loadavg", "self/stat"}) {
        std::string path = procRoot + '/' + file;
        auto text = ReadWholeFile(path, 1u << 20);
        if (!text || text->empty()) {
            env.m_strPdhProblem = "cannot read " + path;
            return env;
        }
    }
    env.m_bPdh = 1;
    return env;
}
