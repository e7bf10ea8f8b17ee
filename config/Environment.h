#pragma once

#include <cstdint>
#include <string>

// What the start-up checks need to know about this machine, probed once when the settings
// object is built and never saved.
struct EnvironmentRecord {
    uint32_t m_dwOsMajor = 0;  // kernel major version
    uint32_t m_dwOsMinor = 0;  // kernel minor version
    std::string m_strKernelRelease;
    // 1 when the local performance data (/proc) can be read; the collector depends on it.
    int32_t m_bPdh = 0;
    // What could not be read when m_bPdh is 0, for the start-up message.
    std::string m_strPdhProblem;
};

// procRoot lets tests point the probe at a fixture folder.
EnvironmentRecord ProbeEnvironment(const std::string& procRoot = "/proc");

// "6.1.0-18-amd64" -> 6 and 1; false when the text does not start with "N.N".
bool ParseKernelRelease(const std::string& release, uint32_t& major, uint32_t& minor);
