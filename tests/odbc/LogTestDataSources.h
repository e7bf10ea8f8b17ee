#pragma once

#include <unistd.h>

#include <sstream>
#include <string>

#include "odbc/OdbcTestServer.h"
#include "support/LogTestSetup.h"

// Data sources of this test process alone, so tests running side by side never share a
// table: "log_pg" (the test cluster, in a schema of its own), "log_pg_ro" (the same, read-only)
// and "log_sqlite" (a database file of its own). Call before the process's first ODBC call.
class LogTestDataSources {
public:
    static const LogTestDataSources* Get(std::string& error) {
        static std::string setupError;
        static const LogTestDataSources* sources = [] {
            static LogTestDataSources made;
            return made.Make(setupError) ? &made : nullptr;
        }();
        error = setupError;
        return sources;
    }

    const TestPostgres* server = nullptr;
    std::string schema;

private:
    bool Make(std::string& error) {
        server = OdbcTestServer(error);
        if (!server) return false;
        schema = "log_" + std::to_string(::getpid());
        std::string postgres = OdbcIniSection(ReadFileText(server->odbcIni), "orvane_pg");
        if (postgres.empty()) {
            error = "no [orvane_pg] in " + server->odbcIni;
            return false;
        }
        std::string connSettings = "ConnSettings=SET search_path TO " + schema + "\n";
        std::string text = ReadFileText(server->odbcIni) + "\n[log_pg]\n" + postgres +
                           connSettings + "\n[log_pg_ro]\n" + postgres + connSettings +
                           "ReadOnly=1\n\n[log_sqlite]\nDescription=Orvane log test\n"
                           "Driver=SQLite3\nDatabase=" +
                           m_dir / "log.db" +
                           "\nJournalMode=WAL\nSyncPragma=NORMAL\nTimeout=10000\n";
        WriteFileText(m_dir / "odbc.ini", text);
        ::setenv("ODBCINI", (m_dir / "odbc.ini").c_str(), 1);

        OdbcConnection connection;
        OdbcResult result = connection.Open("DSN=orvane_pg");
        if (result.Ok()) connection.ExecuteDirect("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
        if (result.Ok()) result = connection.ExecuteDirect("CREATE SCHEMA " + schema);
        if (!result.Ok()) error = result.error;
        return result.Ok();
    }

    TempDir m_dir;
};
