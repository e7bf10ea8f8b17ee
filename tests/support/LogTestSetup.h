#pragma once

// What the ODBC and log window tests share: the log settings of a fresh installation, the
// test PostgreSQL cluster's data source files and a schema of one test program in it.
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "config/Settings.h"
#include "platform/odbc/OdbcConnection.h"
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

// One test program's own schema in the test PostgreSQL cluster: the data sources it writes set
// their search path to it, so programs running side by side never share a log table.
struct TestPostgresSchema {
    TestPostgresFiles files;
    std::string name;  // prefix_<process id>

    static TestPostgresSchema Read(const std::string& prefix) {
        return {ReadTestPostgresFiles(), prefix + "_" + std::to_string(::getpid())};
    }

    // Why the cluster cannot be used; empty when it can.
    std::string Missing() const {
        if (files.odbcIni.empty()) {
            return "no test PostgreSQL state in $ORVANE_TEST_STATE (tests/servers/postgres.sh)";
        }
        if (files.dataSource.empty()) return "no [orvane_pg] in " + files.odbcIni;
        return {};
    }

    // The lines of a data source on the cluster that works in this schema.
    std::string DataSourceLines() const {
        return files.dataSource + "ConnSettings=SET search_path TO " + name + "\n";
    }

    // Makes the schema afresh through a data source of the cluster; the failure's text, or
    // empty.
    std::string Create(const std::string& dsn) const {
        OdbcConnection connection;
        OdbcResult result = connection.Open("DSN=" + dsn);
        if (result.Ok()) connection.ExecuteDirect("DROP SCHEMA IF EXISTS " + name + " CASCADE");
        if (result.Ok()) result = connection.ExecuteDirect("CREATE SCHEMA " + name);
        return result.Ok() ? std::string() : result.error;
    }

    void Drop(const std::string& dsn) const {
        OdbcConnection connection;
        if (connection.Open("DSN=" + dsn).Ok()) {
            connection.ExecuteDirect("DROP SCHEMA IF EXISTS " + name + " CASCADE");
        }
    }
};

// The lines of a PostgreSQL data source on a local port where no database answers (port 1:
// nobody listens).
inline std::string NoDatabaseLines(int port) {
    return "Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" + std::to_string(port) +
           "\nDatabase=none\n";
}
