// How long the Application Log window takes to show 100,000 rows, from Refresh until the
// list holds them all (query, fetch, conversion, list), next to the database's own client
// printing the same rows to /dev/null in the same run: sqlite3 on a SQLite file, and psql on
// the test PostgreSQL cluster when ORVANE_TEST_STATE names a running one
// (tests/servers/postgres.sh start). Goal: within 3x of the client.

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "app/LogViews.h"
#include "config/Settings.h"
#include "logging/LogDataSource.h"
#include "logging/LogQueries.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/odbc/OdbcDataSources.h"
#include "support/ServerState.h"
#include "ui/app/UiResources.h"
#include "ui/controls/DataSourceCombo.h"
#include "ui/logview/ApplicationLogDlg.h"

namespace {

using Clock = std::chrono::steady_clock;
// FillWindow and ReadOnly both treat any other row count as a failure, so this must equal the
// number of rows main generates.
constexpr int kRows = 100000;
// Every measurement reports the minimum over this many runs.
constexpr int kRuns = 3;
// The same day goes into the generated ADDTIME values, the window's date pickers and the read-only
// filter; kSelect spells it out literally and must be kept in step.
const char* kDay = "2026-06-01";

// The query handed to sqlite3 and psql. It must select the same 100,000 rows the window shows:
// every host, TYPE up to 3, the whole of kDay, newest ID first.
const std::string kSelect =
    "SELECT ID, ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, MESSAGE FROM APPLOG WHERE (HOSTADDRESS "
    "LIKE '%') AND (TYPE <= 3) AND (ADDTIME BETWEEN '2026-06-01 00:00:00' AND '2026-06-01 "
    "23:59:59') ORDER BY ID DESC";

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Opens a fresh connection for each statement. On failure it prints the driver's error prefixed by
// the data source name and returns false, so callers can chain calls with &&.
bool Execute(const std::string& dsn, const std::string& sql) {
    OdbcConnection connection;
    OdbcResult result = connection.Open("DSN=" + dsn);
    if (result.Ok()) result = connection.ExecuteDirect(sql);
    if (!result.Ok()) std::fprintf(stderr, "%s: %s\n", dsn.c_str(), result.error.c_str());
    return result.Ok();
}

// The DROP result is ignored, so a missing table on a first run is not an error. The inner scope
// closes that connection before VerifyDataSource works on the data source, and a nonzero result
// from it aborts.
bool MakeLog(const std::string& dsn, const std::string& rowsSql) {
    {
        OdbcConnection connection;
        if (connection.Open("DSN=" + dsn).Ok()) connection.ExecuteDirect("DROP TABLE APPLOG");
    }
    if (VerifyDataSource(dsn, AppLogTable(), [](const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
        }) != 0) {
        return false;
    }
    return Execute(dsn, rowsSql);
}

// The best of kRuns fills of the window, in milliseconds; 0 when a fill failed.
double FillWindow(const std::string& dsn) {
    CApplicationLogDlg* window = CApplicationLogDlg::Open(nullptr);
    CElidedDropDown& combo = *window->DataSourceCombo();
    // Selects the entry whose text is the name alone or starts with "name - ". If several match,
    // the last one wins; if none match, the combo keeps its current entry.
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i) == QString::fromStdString(dsn) ||
            combo.itemText(i).startsWith(QString::fromStdString(dsn + " - "))) {
            combo.setCurrentIndex(i);
        }
    }
    const QDate day = QDate::fromString(kDay, Qt::ISODate);
    window->FromPicker()->setDate(day);
    window->ToPicker()->setDate(day);
    // Index 3, as ReadOnly uses filter level 3 and kSelect TYPE <= 3.
    window->LevelCombo()->setCurrentIndex(3);
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        // A fresh event loop per run. It is connected before Refresh, so a quick queryFinished
        // cannot be missed. It blocks until the window reports the query done, so the time covers
        // Refresh through the filled list.
        QEventLoop wait;
        QObject::connect(window, &CLogViewerDlg::queryFinished, &wait, &QEventLoop::quit);
        auto start = Clock::now();
        window->Refresh();
        wait.exec();
        const double ms = Millis(Clock::now() - start);
        // A short or failed fill returns 0 at once, which Report prints as 0 ms and as a ratio.
        if (window->List()->RowCount() != kRows) {
            std::fprintf(stderr, "%s: %d rows shown\n", dsn.c_str(), window->List()->RowCount());
            return 0;
        }
        // The first run seeds best and later runs keep the minimum; runs of 420, 380 and 395 ms
        // give 380.
        best = run == 0 ? ms : std::min(best, ms);
    }
    window->close();
    // Lets the window handle its close before the next measurement starts.
    QApplication::processEvents();
    return best;
}

// The best of kRuns reads of the same rows without a window (StreamLog, rows dropped), and of
// the same with each row made into its list row as the window's thread does.
double ReadOnly(const std::string& dsn, bool convert) {
    LogFilter filter;
    filter.dataSource = dsn;
    // Both ends are the start of kDay, as both pickers in FillWindow hold that same date.
    filter.from = filter.to =
        static_cast<time_t>(QDate::fromString(kDay, Qt::ISODate).startOfDay().toSecsSinceEpoch());
    filter.level = 3;
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        std::size_t texts = 0;
        auto start = Clock::now();
        LogStreamResult result =
            StreamLog(AppLogTable(), filter, [&](std::vector<OdbcTextRow>&& rows) {
                for (const OdbcTextRow& row : rows) {
                    if (convert) texts += LogDisplayRow(AppLogTable(), row).size();
                }
                return true;
            });
        const double ms = Millis(Clock::now() - start);
        // A failed stream or a wrong row count gives 0.
        if (!result.ok || result.rows != kRows) return 0;
        best = run == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// The best of kRuns runs of a shell command, in milliseconds; 0 when it failed.
double Client(const std::string& command) {
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        // A nonzero status from the shell makes the whole result 0, even after successful runs.
        if (std::system(command.c_str()) != 0) return 0;
        const double ms = Millis(Clock::now() - start);
        best = run == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// The ratio is window over client, printed as 0 when the client time is 0 to avoid dividing by
// zero; window 900 ms against client 300 ms prints 3.0x.
void Report(const char* name, const char* client, double window, double tool, double read,
            double texts) {
    std::printf(
        "  %-10s window %6.0f ms   %-7s %5.0f ms   %4.1fx (goal: <= 3x)   read alone %5.0f "
        "ms, with display texts %5.0f ms\n",
        name, window, client, tool, tool > 0 ? window / tool : 0.0, read, texts);
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, so the window can be created without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // mkdtemp replaces the XXXXXX in place. The folder holds the SQLite file and the generated
    // odbc.ini, and is removed at the end.
    char folder[] = "/tmp/orvane-viewer-bench.XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const std::string dir = folder;

    // The cluster's files when a test cluster runs, else the system's drivers.
    const char* state = std::getenv("ORVANE_TEST_STATE");
    // An unset variable gives the path "/env". PostgreSQL is measured only when the file read
    // yields a PG_PORT.
    auto env = ReadServerState(std::string(state ? state : "") + "/env");
    const bool postgres = !env["PG_PORT"].empty();
    std::string sources;
    // Starts from the cluster's odbc.ini so its data sources stay available, and points ODBCSYSINI
    // at the cluster's driver configuration.
    if (postgres) {
        ::setenv("ODBCSYSINI", env["ODBCSYSINI"].c_str(), 1);
        std::ifstream in(env["ODBCINI"]);
        sources.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<OdbcDriver> drivers;
    ListDrivers(drivers);
    const std::string sqliteDriver = FindSqliteDriver(drivers, OdbcDriverFolders());
    // The process id keeps concurrent runs on the same cluster in separate schemas.
    const std::string schema = "viewer_bench_" + std::to_string(::getpid());
    sources += "\n[bench_sqlite]\nDriver=" + sqliteDriver + "\nDatabase=" + dir +
               "/view.db\nJournalMode=WAL\nSyncPragma=NORMAL\nTimeout=10000\n";
    if (postgres) {
        // The cluster's data source in a schema of this run.
        std::string pg;
        bool inside = false;
        std::ifstream in(env["ODBCINI"]);
        // Copies the non-empty lines under the cluster's section header, up to the next header.
        // The header itself is left out, so the lines become the body of bench_pg.
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '[')
                inside = line == "[orvane_pg]";
            else if (inside && !line.empty())
                pg += line + "\n";
        }
        // search_path makes the APPLOG created and read through bench_pg live in this run's
        // schema.
        sources += "\n[bench_pg]\n" + pg + "ConnSettings=SET search_path TO " + schema + "\n";
    }
    // The temporary stream is flushed and closed at the end of the statement, before ODBCINI
    // points at the file.
    std::ofstream(dir + "/odbc.ini") << sources;
    ::setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);

    QApplication app(argc, argv);
    InitUiResources();
    // With the setting at 0, the window's notice that the application log is disabled is expected,
    // and the sink below drops it.
    AppSettings().m_nLoggingType = 0;
    // Replaces message boxes with stderr output, always answering Ok, so no run waits for a click.
    CLogViewerDlg::SetDefaultMessageSink(
        [](const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons) {
            if (!text.startsWith("The application log is disabled"))
                std::fprintf(stderr, "%s\n", text.toUtf8().constData());
            return QMessageBox::Ok;
        });

    const std::string rows = std::to_string(kRows);
    if (!MakeLog("bench_sqlite",
                 "INSERT INTO APPLOG(ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, MESSAGE) WITH "
                 "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     rows + ") SELECT '" + kDay +
                     " 10:00:00', 'server' || (i % 50), '10.0.' || (i % 50) || '.1', i % 4, "
                     "'Sample event ' || i || ': processor load above the rule''s threshold' "
                     "FROM n")) {
        return 1;
    }
    const double sqliteWindow = FillWindow("bench_sqlite");
    const double sqliteRead = ReadOnly("bench_sqlite", false);
    const double sqliteTexts = ReadOnly("bench_sqlite", true);
    // kSelect is double-quoted for the shell, and the printed rows go to /dev/null.
    const double sqliteTool = Client("sqlite3 " + dir + "/view.db \"" + kSelect + "\" >/dev/null");

    double pgWindow = 0, pgTool = 0, pgRead = 0, pgTexts = 0;
    // && stops at the first failure. Then all PostgreSQL figures stay 0 and the schema is not
    // dropped here.
    if (postgres && Execute("bench_pg", "CREATE SCHEMA " + schema) &&
        MakeLog("bench_pg",
                "INSERT INTO APPLOG(ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, MESSAGE) SELECT "
                "TIMESTAMP '" +
                    std::string(kDay) +
                    " 10:00:00', 'server' || (i % 50), '10.0.' || (i % 50) || '.1', i % 4, "
                    "'Sample event ' || i || ': processor load above the rule''s threshold' "
                    "FROM generate_series(1, " +
                    rows + ") AS i")) {
        pgWindow = FillWindow("bench_pg");
        pgRead = ReadOnly("bench_pg", false);
        pgTexts = ReadOnly("bench_pg", true);
        // PGOPTIONS gives psql the same search_path, so it reads this run's table.
        pgTool =
            Client("PGPASSWORD='" + env["PG_PASSWORD"] + "' PGOPTIONS='-c search_path=" + schema +
                   "' psql -q -At -h 127.0.0.1 -p " + env["PG_PORT"] + " -U " + env["PG_USER"] +
                   " " + env["PG_DATABASE"] + " -c \"" + kSelect + "\" >/dev/null");
        // CASCADE drops APPLOG together with the schema.
        Execute("bench_pg", "DROP SCHEMA " + schema + " CASCADE");
    }

    std::printf(
        "%d APPLOG rows shown in the Application Log window (best of %d), next to the "
        "database's client printing them:\n",
        kRows, kRuns);
    Report("SQLite", "sqlite3", sqliteWindow, sqliteTool, sqliteRead, sqliteTexts);
    // When a cluster was found but its setup failed, this prints the zeros left from before.
    if (postgres) {
        Report("PostgreSQL", "psql", pgWindow, pgTool, pgRead, pgTexts);
    } else {
        std::printf(
            "  PostgreSQL: not measured (ORVANE_TEST_STATE names no running test cluster)\n");
    }
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
