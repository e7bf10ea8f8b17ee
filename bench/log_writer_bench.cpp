// How fast the application log drains a queue of 100,000 events into SQLite and PostgreSQL,
// next to the databases' own bulk tools in the same run (sqlite3 inserting in one transaction,
// psql \copy), and what a queued event costs in memory while the database is away.
// Starts a PostgreSQL cluster of its own with tests/servers/postgres.sh (as root).

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "config/Settings.h"
#include "logging/LogDataSource.h"
#include "logging/LogLevel.h"
#include "logging/LogWriters.h"
#include "platform/odbc/OdbcConnection.h"
#include "support/ServerState.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEvents = 100000;

std::string g_state;

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

std::string Message(int i) {
    return "Sample event " + std::to_string(i) + ": processor load above the rule's threshold";
}

// A text inside single quotes in SQL.
std::string Quoted(std::string text) {
    for (std::size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2)) {
        text.insert(at, 1, '\'');
    }
    return text;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Fills the queue while the writer has no data source, then names one and times the drain.
// Returns rows per second; bytesPerEvent gets the heap growth per queued event.
double Drain(const std::string& dsn, double& bytesPerEvent) {
    CSettings& settings = AppSettings();
    settings.m_nLoggingType = 1;
    settings.m_strLoggingDsn = "";
    {
        OdbcConnection connection;
        if (connection.Open("DSN=" + dsn).Ok()) connection.ExecuteDirect("DROP TABLE APPLOG");
    }
    if (VerifyDataSource(dsn, AppLogTable(), [](const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
        }) != 0) {
        return 0;
    }
    CAppLogWriter writer;
    writer.Start();
    size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kEvents; ++i) writer.Add("server1", "10.0.0.1", LOG_INFO, Message(i));
    bytesPerEvent = double(mallinfo2().uordblks - before) / kEvents;
    auto start = Clock::now();
    settings.m_strLoggingDsn = dsn;
    while (writer.QueuedCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double rate = kEvents / Seconds(Clock::now() - start);
    writer.Stop();
    settings.m_nLoggingType = 0;
    return rate;
}

double SqliteTool(const std::string& folder) {
    std::string db = folder + "/tool.db", sql = folder + "/tool.sql";
    {
        std::ofstream out(sql);
        out << "CREATE TABLE APPLOG(ID INTEGER PRIMARY KEY AUTOINCREMENT, ADDTIME TIMESTAMP, "
               "HOSTNAME VARCHAR(255), HOSTADDRESS VARCHAR(16), TYPE INTEGER, MESSAGE "
               "VARCHAR(255));\nBEGIN;\n";
        for (int i = 0; i < kEvents; ++i) {
            out << "INSERT INTO APPLOG(ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, MESSAGE) VALUES('"
                << FormatLogTime(std::time(nullptr)) << "', 'server1', '10.0.0.1', 2, '"
                << Quoted(Message(i)) << "');\n";
        }
        out << "COMMIT;\n";
    }
    Shell("rm -f " + db);
    auto start = Clock::now();
    if (Shell("sqlite3 " + db + " < " + sql) != 0) return 0;
    return kEvents / Seconds(Clock::now() - start);
}

double PsqlCopy(const std::map<std::string, std::string>& env, const std::string& folder) {
    std::string data = folder + "/copy.tsv";
    {
        std::ofstream out(data);
        for (int i = 0; i < kEvents; ++i) {
            out << FormatLogTime(std::time(nullptr)) << "\tserver1\t10.0.0.1\t2\t" << Message(i)
                << "\n";
        }
    }
    std::string psql = "PGPASSWORD='" + env.at("PG_PASSWORD") + "' psql -q -h 127.0.0.1 -p " +
                       env.at("PG_PORT") + " -U " + env.at("PG_USER") + " " + env.at("PG_DATABASE");
    Shell(psql + " -c 'DELETE FROM APPLOG'");
    auto start = Clock::now();
    if (Shell(psql + " -c \"\\copy APPLOG(ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, MESSAGE) FROM '" +
              data + "'\"") != 0) {
        return 0;
    }
    return kEvents / Seconds(Clock::now() - start);
}

void StopServer() {
    if (!g_state.empty())
        Shell("ORVANE_TEST_STATE=" + g_state +
              " sh " ORVANE_SOURCE_DIR "/tests/servers/postgres.sh stop");
}

}  // namespace

int main() {
    char folder[] = "/tmp/orvane-log-bench.XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    ::chmod(folder, 0755);  // the cluster runs as the postgres user
    g_state = std::string(folder) + "/pg";
    if (Shell("ORVANE_TEST_STATE=" + g_state +
              " sh " ORVANE_SOURCE_DIR "/tests/servers/postgres.sh start >/dev/null") != 0) {
        std::printf("needs root and the postgresql package to start its own cluster\n");
        return 1;
    }
    std::atexit(StopServer);
    auto env = ReadServerState(g_state + "/env");
    // The embedded data source's journal and sync settings, on a file of this run.
    std::ofstream(env["ODBCINI"], std::ios::app)
        << "\n[bench_sqlite]\nDriver=SQLite3\nDatabase=" << folder
        << "/odbc.db\nJournalMode=WAL\nSyncPragma=NORMAL\nTimeout=10000\n";
    ::setenv("ODBCSYSINI", env["ODBCSYSINI"].c_str(), 1);
    ::setenv("ODBCINI", env["ODBCINI"].c_str(), 1);

    double sqliteBytes = 0, pgBytes = 0;
    double sqliteWriter = Drain("bench_sqlite", sqliteBytes);
    double pgWriter = Drain("orvane_pg", pgBytes);
    double sqliteTool = SqliteTool(folder);
    double pgCopy = PsqlCopy(env, folder);

    std::printf("%d events drained from the queue, rows per second:\n", kEvents);
    std::printf("  SQLite      writer %9.0f   sqlite3, one transaction %9.0f   (goal: >= %.0f)\n",
                sqliteWriter, sqliteTool, sqliteTool / 2);
    std::printf("  PostgreSQL  writer %9.0f   psql \\copy               %9.0f   (goal: >= %.0f)\n",
                pgWriter, pgCopy, pgCopy / 10);
    std::printf("memory per queued event while the database is away: %.0f bytes\n",
                (sqliteBytes + pgBytes) / 2);
    Shell(std::string("rm -rf ") + folder + "/*.db* " + folder + "/*.sql " + folder + "/*.tsv");
    return 0;
}
