#pragma once

#include <sstream>
#include <string>

#include "config/Settings.h"

// Log settings as a fresh installation has them, with both logs off.
inline void ResetLogSettings() {
    CSettings& s = AppSettings();
    s.m_nLoggingType = 0;
    s.m_strLoggingDsn = "";
    s.m_nLoggingDisconnect = 60;
    s.m_nReportType = 0;
    s.m_strReportDsn = "";
    s.m_nReportDisconnect = 60;
    s.m_nReportInterval = 60;
}

// The key lines of one section of an odbc.ini text, its Description line only when asked for
// (a copy under another name describes itself).
inline std::string OdbcIniSection(const std::string& text, const std::string& name,
                                  bool withDescription = true) {
    std::istringstream in(text);
    std::string lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            inside = line == "[" + name + "]";
        } else if (inside && !line.empty() &&
                   (withDescription || line.rfind("Description=", 0) != 0)) {
            lines += line + "\n";
        }
    }
    return lines;
}
