#pragma once

// What the ODBC and log window tests share: the log settings of a fresh installation and the
// test PostgreSQL cluster's data source files.
#include <stdlib.h>
#include <sstream>
#include <string>

#include "config/Settings.h"
#include "support/ServerState.h"
#include "support/TempDir.h"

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

// The files of the test PostgreSQL cluster (tests/servers/postgres.sh) named in the state
// folder $ORVANE_TEST_STATE, and its data source "orvane_pg" without its description; empty
// texts when there is no cluster.
struct TestPostgresFiles {
    std::string odbcIni;
    std::string odbcSysIni;
    std::string dataSource;
};

inline TestPostgresFiles ReadTestPostgresFiles() {
    const char* state = ::getenv("ORVANE_TEST_STATE");
    auto values = ReadServerState(std::string(state ? state : "") + "/env");
    TestPostgresFiles files{values["ODBCINI"], values["ODBCSYSINI"], {}};
    if (!files.odbcIni.empty()) {
        files.dataSource = OdbcIniSection(ReadFileText(files.odbcIni), "orvane_pg", false);
    }
    return files;
}
