// The Application Log and Report Log windows against real data sources: a SQLite file and the
// test PostgreSQL cluster, each holding rows written by the program's own log writers and
// hand-written rows of another machine ("far"). Filters, the failures the user is told about,
// Delete, Save As, sorting by the stored number, the one window per kind, and a log of
// 200,000 rows that is shown without stalling the window, can be cancelled, and can be
// closed while it is being read.
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/LogViews.h"
#include "config/Registry.h"
#include "config/Settings.h"
#include "logging/LogDataSource.h"
#include "logging/LogLevel.h"
#include "logging/LogWriters.h"
#include "platform/odbc/OdbcStatement.h"
#include "support/LogTestSetup.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/charts/ReportChart.h"
#include "ui/charts/ReportChartPanel.h"
#include "ui/controls/DataSourceCombo.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyComboBox.h"
#include "ui/dialogs/SaveListAs.h"
#include "ui/logview/ApplicationLogDlg.h"
#include "ui/logview/ReportLogDlg.h"

namespace {

// Used three times: FillBig generates this many rows, the large-log test expects exactly this many
// rows shown, and the cancel test expects a count strictly between zero and this.
constexpr int kBigRows = 200000;
// The longest the window may go without turning its event loop while it fills. Sanitizer
// builds run the same code several times slower, so they get the same limit scaled.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kStallLimitMs = 250 * 4;
#else
// The limit is compared with the longest gap measured by a 10 ms timer in
// largeLogKeepsTheWindowTurning. In a sanitizer build this is 1000 ms.
constexpr qint64 kStallLimitMs = 250;
#endif

// The log settings of a fresh installation, every level shown.
void ResetViewerSettings() {
    // Called in initTestCase, after each Fill and before every test. Tests therefore start with
    // the program's own logs off, which is why opening a window first reports kAppLogOff.
    ResetLogSettings();
    // The level is set after the reset so that the reset cannot overwrite it. The value 3 is also
    // the default level index that Query picks in the level combo.
    AppSettings().m_nLoggingLevel = 3;
}

// Every row of sql on the data source.
std::vector<OdbcTextRow> Rows(const std::string& dsn, const std::string& sql) {
    // Each step runs only if the one before succeeded. Fetch is called repeatedly until the rowset
    // reports itself complete. On any failure the SQL and the driver's error are logged, and
    // whatever rows were already fetched are returned, which may be none.
    OdbcConnection connection;
    OdbcRows rows;
    OdbcResult result = connection.Open("DSN=" + dsn);
    OdbcStatement statement(connection);
    if (result.ok) result = statement.Prepare(sql);
    if (result.ok) result = statement.Execute();
    while (result.ok && !rows.complete) result = statement.Fetch(rows);
    if (!result.ok) qWarning("%s: %s", sql.c_str(), result.error.c_str());
    return rows.rows;
}

// Opens a fresh connection for one statement and discards any result rows. It returns false and
// logs the statement when the open or the execution fails.
bool Execute(const std::string& dsn, const std::string& sql) {
    OdbcConnection connection;
    OdbcResult result = connection.Open("DSN=" + dsn);
    if (result.ok) result = connection.ExecuteDirect(sql);
    if (!result.ok) qWarning("%s: %s", sql.c_str(), result.error.c_str());
    return result.ok;
}

// Returns -1 when the query fails or the first cell is null. For example, a missing table gives
// Rows an empty result and Count gives -1. A QTRY comparison against a real count then keeps
// waiting instead of calling std::stoi on nothing.
int Count(const std::string& dsn, const std::string& table) {
    auto rows = Rows(dsn, "SELECT COUNT(*) FROM " + table);
    return rows.empty() || !rows[0][0] ? -1 : std::stoi(*rows[0][0]);
}

// One hand-written APPLOG row, with its fields in the order of the INSERT placeholders. level is
// the TYPE value; in the rows used here it runs from 0 to 3.
struct HandRow {
    const char* time;
    const char* name;
    const char* address;
    int32_t level;
    const char* message;
};

// Prepares one INSERT and executes it once per row. Every later row is skipped after the first
// failure, because each Execute is gated on result.ok. If the connection cannot be opened, the
// function returns false without logging anything.
bool InsertAppLog(const std::string& dsn, const std::vector<HandRow>& rows) {
    OdbcConnection connection;
    if (!connection.Open("DSN=" + dsn).ok) return false;
    OdbcStatement insert(connection);
    std::vector<OdbcParam> params;
    // The parameter descriptions come from AppLogTable, so the hand rows are bound the same way as
    // the table definition. The five placeholders are bound in the order of that column list.
    for (const LogColumn& column : AppLogTable().columns) params.push_back(column.param);
    OdbcResult result = insert.Prepare(
        "INSERT INTO APPLOG(ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, MESSAGE) VALUES(?, ?, ?, ?, ?)",
        params);
    for (const HandRow& r : rows) {
        if (result.ok) {
            result = insert.Execute({std::string(r.time), std::string(r.name),
                                     std::string(r.address), r.level, std::string(r.message)});
        }
    }
    if (!result.ok) qWarning("%s", result.error.c_str());
    return result.ok;
}

// The local day as the pickers hold it.
QDate Day(int year, int month, int day) {
    // Gives a plain calendar date with no time or zone, matching what the From and To pickers
    // accept.
    return QDate(year, month, day);
}

std::string ShortDate(const QDate& date) {
    // Noon is used so that converting to time_t and back through localtime_r stays on the same
    // local calendar day. A midnight value could shift a day around a clock change.
    const time_t time = static_cast<time_t>(QDateTime(date, QTime(12, 0)).toSecsSinceEpoch());
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[64];
    // %x is the locale's date format; deleteRemovesTheDayRangeOnly uses it to build the exact text
    // of the delete question.
    std::strftime(text, sizeof text, "%x", &local);
    return text;
}

// The texts of one column, in shown order.
QStringList Column(const CMyListCtrl& list, int column) {
    // Reads rows in their displayed order, so after SortBy the list follows the new sort.
    QStringList texts;
    for (int row = 0; row < list.RowCount(); ++row) texts << list.ItemText(row, column);
    return texts;
}

// What the windows said, answered with `reply`.
struct Answers {
    // Each text passed to the sink is appended in the order the windows raised it. Tests compare
    // the whole list, so an extra or a missing message fails the test.
    QStringList texts;
    // Returned for every question. deleteRemovesTheDayRangeOnly switches it from No to Yes to test
    // both answers.
    QMessageBox::StandardButton reply = QMessageBox::Yes;
    // The lambda captures this. init assigns a new Answers into the same member, so the address
    // stays valid, and init installs the sink again each time anyway.
    MessageSink Sink() {
        return [this](const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons) {
            texts << text;
            return reply;
        };
    }
};

// The message shown when the chosen dates hold no rows at all, as opposed to the filter messages
// built in filtersChooseTheRows_data.
const QString kNoRows = "There are no log entries between the specified dates.";
// Raised when a window opens while the program's own log is not set to a data source. The tests
// expect it as the only message after opening.
const QString kAppLogOff =
    "The application log is disabled. You can only view data sources being logged to by other "
    "machines.";

}  // namespace

// The data sources: view_pg and view_sqlite hold the filled rows, view_bare has no log tables,
// view_big holds kBigRows rows of one day, and view_dead uses NoDatabaseLines(1). Windows are
// reused per kind, so cleanup closes them between tests.
class LogViewersTest : public QObject {
    Q_OBJECT

private:
    TempDir m_dir;
    PerTestHome m_home;
    // The user data source file named by ODBCINI. noDataSourcesClosesTheWindow empties it and
    // writes it again.
    std::string m_odbcIni;
    TestPostgresSchema m_postgres;
    // The object whose sink every window reports to. It is reset in init so messages from one test
    // never leak into the next.
    Answers m_answers;

    // Builds the user odbc.ini text. m_dir / "name" yields a path string that is joined into the
    // Database lines. The section names are what the data source combo lists and what Query
    // matches against.
    std::string DataSources() const {
        return "[view_pg]\nDescription=Viewers PostgreSQL\n" + m_postgres.DataSourceLines() +
               "\n[view_sqlite]\nDescription=Viewers SQLite\nDriver=SQLite3\nDatabase=" +
               m_dir / "view.db" + "\nTimeout=10000\n" +
               "\n[view_bare]\nDescription=No log tables\nDriver=SQLite3\nDatabase=" +
               m_dir / "bare.db" + "\nTimeout=10000\n" +
               "\n[view_big]\nDescription=A large log\nDriver=SQLite3\nDatabase=" +
               m_dir / "big.db" + "\nTimeout=10000\n" +
               "\n[view_dead]\nDescription=Nobody listens\n" + NoDatabaseLines(1);
    }

    // Both tables with the writers' rows of today and the far machine's rows of March.
    void Fill(const std::string& dsn) {
        // QFAIL inside this lambda returns from the lambda only. The QCOMPARE on the returned
        // value is what stops Fill.
        auto fail = [](const std::string& text) { QFAIL(text.c_str()); };
        // Both tables must pass VerifyDataSource with 0 before anything is inserted, because the
        // rows below write straight into APPLOG and REPORTLOG.
        QCOMPARE(VerifyDataSource(dsn, AppLogTable(), fail), 0);
        QCOMPARE(VerifyDataSource(dsn, ReportLogTable(), fail), 0);
        // The times sit on day edges (23:59:59 and 00:00:00) to test that day ranges include both
        // bounds. One row has an empty host name and one an empty address. Only w1 uses 10.66, so
        // the pattern *.65.*.* separates it, and the apostrophe in e3 tests quoting.
        QVERIFY(InsertAppLog(dsn, {{"2026-03-01 10:00:00", "far", "10.65.1.2", 0, "e1"},
                                   {"2026-03-01 23:59:59", "far", "10.66.1.2", 1, "w1"},
                                   {"2026-03-02 00:00:00", "", "10.65.3.4", 2, "i2"},
                                   {"2026-03-02 12:00:00", "far", "", 3, "d2"},
                                   {"2026-03-03 08:00:00", "far", "10.65.9.9", 0, "e3 it's"}}));
        // REPORTLOG rows whose Disk Read sorts differently as text and as a number.
        const char* values[] = {"10485760", "900", "2048"};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(Execute(dsn, std::string("INSERT INTO REPORTLOG(ADDTIME, HOSTNAME, "
                                             "HOSTADDRESS, CPULOAD, CPUTHREADS, CPUPROCESSES, "
                                             "DISKREAD, DISKWRITE, DISKFREE, MEMUSED, MEMPAGES, "
                                             "MEMPAGEFILE, NETSEND, NETRECEIVE, NETLINK) VALUES("
                                             "'2026-03-01 0") +
                                     std::to_string(i + 1) + ":00:00', 'far', '10.65.1." +
                                     std::to_string(i) + "', " + std::to_string(10 * i) +
                                     ", 500, 60, " + values[i] +
                                     ", 0, 2048, 1073741824, 3, 5, 100, 200, 1000000000)"));
        }

        // Points both writers at this data source, so their rows land beside the hand rows. This
        // happens before Start, while the settings are read.
        CSettings& s = AppSettings();
        s.m_nLoggingType = 1;
        s.m_strLoggingDsn = dsn;
        s.m_nReportType = 1;
        s.m_strReportDsn = dsn;
        CAppLogWriter appLog;
        CReportLogWriter reportLog;
        appLog.Start();
        reportLog.Start();
        appLog.Add("127.0.0.1", "", 2, "from the writer");
        appLog.Add("localhost", "127.0.0.1", 0, "writer error");
        ReportValues report{};
        report[0] = 42;
        reportLog.Add("localhost", "127.0.0.1", report);
        // 7 is 5 hand rows plus 2 writer rows; 4 is 3 hand rows plus 1 writer row. The writers
        // store their rows asynchronously, so the counts are polled for up to 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(Count(dsn, "APPLOG") == 7 && Count(dsn, "REPORTLOG") == 4, 20000);
        // The writers are stopped and the settings reset, so that no later test starts with the
        // program's own logging on.
        appLog.Stop();
        reportLog.Stop();
        ResetViewerSettings();
    }

    // The big log: kBigRows rows of one day in a SQLite file, made by the database itself.
    void FillBig() {
        // Same check as in Fill, here for the APPLOG table of the big file only.
        auto fail = [](const std::string& text) { QFAIL(text.c_str()); };
        QCOMPARE(VerifyDataSource("view_big", AppLogTable(), fail), 0);
        // A recursive CTE lets SQLite create all rows in one statement. i % 4 spreads TYPE over 0
        // to 3. Every row has the same time, and each message ends in its number, so the largest
        // number marks the last row inserted.
        QVERIFY(
            Execute("view_big",
                    "INSERT INTO APPLOG(ADDTIME, HOSTNAME, HOSTADDRESS, TYPE, MESSAGE) "
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(kBigRows) +
                        ") SELECT '2026-06-01 10:00:00', 'big', '10.9.9.9', i % 4, "
                        "'a message of the big log, number ' || i FROM n"));
    }

    // A window that opens with the program's log off runs no query, so the wait ends at once. The
    // window is returned even if the wait times out, and it may be null.
    CApplicationLogDlg* OpenAppLog() {
        // Returns null when the window closes itself, as in noDataSourcesClosesTheWindow.
        CApplicationLogDlg* window = CApplicationLogDlg::Open(nullptr);
        if (window && !QTest::qWaitFor([window] { return !window->IsQuerying(); }, 30000)) {
            qWarning("the opening query did not end");
        }
        return window;
    }

    // Chooses the data source and the filters, refreshes and waits for the outcome.
    static void Query(CLogViewerDlg& window, const QString& dsn, QDate from, QDate to,
                      const QString& address = "*.*.*.*", int level = 3) {
        // An entry matches only when dsn is followed by " - ". Any entry whose name merely begins
        // with the same letters is not picked.
        CElidedDropDown& combo = *window.DataSourceCombo();
        for (int i = 0; i < combo.count(); ++i) {
            if (combo.itemText(i).startsWith(dsn + " - ")) combo.setCurrentIndex(i);
        }
        // A failed check here returns from Query, and the calling test then fails.
        QCOMPARE(QString::fromStdString(window.SelectedDataSource()), dsn);
        window.FromPicker()->setDate(from);
        window.ToPicker()->setDate(to);
        window.AddressCombo()->setCurrentText(address);
        if (window.LevelCombo()) window.LevelCombo()->setCurrentIndex(level);
        // The spy is created before Refresh, so a query that finishes quickly cannot emit its
        // signal unseen.
        QSignalSpy finished(&window, &CLogViewerDlg::queryFinished);
        window.Refresh();
        // While a query runs, the source combo is disabled and the Refresh button reads Cancel.
        // Both are restored once queryFinished has fired exactly once.
        QVERIFY(window.IsQuerying());
        QVERIFY(!window.DataSourceCombo()->isEnabled());
        QCOMPARE(window.RefreshButton()->text(), QString("Cancel"));
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
        QVERIFY(window.DataSourceCombo()->isEnabled());
        QVERIFY(window.DeleteButton()->isEnabled());
        QCOMPARE(window.RefreshButton()->text(), QString("Refresh"));
    }

    // The QPointer turns null when the window is deleted, not when it is hidden. A null window
    // passes at once, which lets cleanup call this for kinds that were never opened.
    static void CloseAndWait(CLogViewerDlg* window) {
        QPointer<CLogViewerDlg> gone(window);
        if (window) window->close();
        QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 30000);
    }

private slots:
    void initTestCase() {
        // Read("viewers") supplies the cluster settings. Missing lists what is absent, and the
        // whole test case stops if anything is missing.
        m_postgres = TestPostgresSchema::Read("viewers");
        QVERIFY2(m_postgres.Missing().empty(), m_postgres.Missing().c_str());
        // The drivers of the cluster's files, but no system data sources: the windows must be
        // able to find none at all.
        WriteFileText(m_dir / "system/odbcinst.ini",
                      ReadFileText(m_postgres.files.odbcSysIni + "/odbcinst.ini"));
        // The empty system file leaves only the user file's sources, which
        // noDataSourcesClosesTheWindow can then empty.
        WriteFileText(m_dir / "system/odbc.ini", "");
        // ODBCSYSINI and ODBCINI are set before any connection is made, so every later lookup sees
        // only these files.
        m_odbcIni = m_dir / "odbc.ini";
        ::setenv("ODBCSYSINI", (m_dir / "system").c_str(), 1);
        ::setenv("ODBCINI", m_odbcIni.c_str(), 1);
        WriteFileText(m_odbcIni, DataSources());
        // The PostgreSQL database must exist before Fill("view_pg") connects to it; an empty
        // string means it was created.
        const std::string failure = m_postgres.Create("view_pg");
        QVERIFY2(failure.empty(), failure.c_str());
        ResetViewerSettings();
        // Filling happens once, so the tests share these rows. Tests that add rows, such as the
        // delete test, remove them again.
        Fill("view_pg");
        Fill("view_sqlite");
        FillBig();
    }

    // Only the PostgreSQL database lives outside the temporary folder, so it is the one dropped
    // here.
    void cleanupTestCase() { m_postgres.Drop("view_pg"); }

    // The sink becomes the default before any window opens, so the message each window gives while
    // opening is recorded too.
    void init() {
        m_home.Begin();
        ResetViewerSettings();
        m_answers = Answers{};
        CLogViewerDlg::SetDefaultMessageSink(m_answers.Sink());
    }

    void cleanup() {
        // Closing both kinds leaves no current window, so each test's Open creates a new window
        // that runs its opening steps again.
        CloseAndWait(CApplicationLogDlg::Current());
        CloseAndWait(CReportLogDlg::Current());
        m_home.End();
    }

    void filtersChooseTheRows_data() {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("messages");  // newest first
        QTest::addColumn<QString>("told");          // when no row is shown
        const QString byAddress =
            "No log entries between the specified dates match the filter IP Address '10.65.1.2' "
            "OR '1'='1'.\n\nTo see every entry of these dates, choose IP Address *.*.*.* and "
            "press Refresh.";
        const QString byBoth =
            "No log entries between the specified dates match the filter IP Address '*.65.*.*' "
            "and Level detail Error.\n\nTo see every entry of these dates, choose IP Address "
            "*.*.*.* and Level detail Debug and press Refresh.";
        // row() adds a named case whose first column is already filled with the data source name.
        for (const char* dsn : {"view_pg", "view_sqlite"}) {
            auto row = [dsn](const char* name) {
                return &(QTest::addRow("%s %s", dsn, name) << QString(dsn));
            };
            const QDate first = Day(2026, 3, 1), second = Day(2026, 3, 2), third = Day(2026, 3, 3);
            *row("one whole day") << first << first << "*.*.*.*" << 3 << QStringList{"w1", "e1"}
                                  << QString();
            *row("three days, empty addresses too")
                << first << third << "*.*.*.*" << 3
                << QStringList{"e3 it's", "d2", "i2", "w1", "e1"} << QString();
            *row("second group 65") << first << third << "*.65.*.*" << 3
                                    << QStringList{"e3 it's", "i2", "e1"} << QString();
            *row("Warn keeps errors and warnings")
                << first << third << "*.*.*.*" << 1 << QStringList{"e3 it's", "w1", "e1"}
                << QString();
            *row("a quote in the pattern is a value")
                << first << third << "10.65.1.2' OR '1'='1" << 3 << QStringList{} << byAddress;
            *row("filters that leave no row say so")
                << second << second << "*.65.*.*" << 0 << QStringList{} << byBoth;
            *row("a range of no rows") << Day(2026, 2, 1) << Day(2026, 2, 28) << "*.*.*.*" << 3
                                       << QStringList{} << kNoRows;
            *row("today: the writers' rows")
                << QDate::currentDate() << QDate::currentDate() << "*.*.*.*" << 3
                << QStringList{"writer error", "from the writer"} << QString();
        }
    }

    // Each case opens a new window, so it also checks the message given on opening.
    void filtersChooseTheRows() {
        QFETCH(QString, dsn);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, address);
        QFETCH(int, level);
        QFETCH(QStringList, messages);
        QFETCH(QString, told);
        CApplicationLogDlg* window = OpenAppLog();
        QVERIFY(window);
        // The program's own log is off: the window says so and waits.
        QCOMPARE(m_answers.texts, QStringList{kAppLogOff});
        QCOMPARE(window->List()->RowCount(), 0);
        m_answers.texts.clear();

        Query(*window, dsn, from, to, address, level);
        QCOMPARE(Column(*window->List(), CApplicationLogDlg::kMessageColumn), messages);
        QCOMPARE(static_cast<int>(window->RowsShown().size()), messages.size());
        // A message is expected only when no row is shown, and it is then the exact text for the
        // case.
        QCOMPARE(m_answers.texts, messages.isEmpty() ? QStringList{told} : QStringList{});
        // One row shows "1 row", more show "N rows", and an empty result leaves the label blank.
        QCOMPARE(window->StatusLabel()->text(), messages.isEmpty() ? QString()
                                                : messages.size() > 1
                                                    ? QString("%1 rows").arg(messages.size())
                                                    : QString("1 row"));
        if (messages.isEmpty()) {
            // When a message box explained the empty result, the list shows no empty text of its
            // own.
            QCOMPARE(window->List()->EmptyText(), QString());
        } else {
            // A used pattern joins the history.
            QVERIFY(window->AddressCombo()->findText(address) >= 0);
        }
    }

    void rowsShowTheirColumnsAndIcons() {
        // With the program's log on view_sqlite, the window queries at once on opening and shows
        // no message.
        AppSettings().m_nLoggingType = 1;
        AppSettings().m_strLoggingDsn = "view_sqlite";
        CApplicationLogDlg* window = OpenAppLog();
        QVERIFY(window);
        // The program's own log is on: the window shows today's rows at once.
        QVERIFY(m_answers.texts.isEmpty());
        QCOMPARE(window->windowTitle(), QString("Application Log"));
        CMyListCtrl& list = *window->List();
        QCOMPARE(list.RowCount(), 2);
        QCOMPARE(list.ColumnTitle(3), QString("Message"));
        // An address-only host shows "N/A" for its name.
        QCOMPARE(Column(list, 1), (QStringList{"localhost", "N/A"}));
        QCOMPARE(Column(list, 2), (QStringList{"127.0.0.1", "127.0.0.1"}));
        const OdbcTextRow& newest = window->RowsShown().front();
        // The Time column shows the stored time from field 1 of the newest shown row, formatted by
        // FormatStoredTime.
        QCOMPARE(list.ItemText(0, 0), QString::fromStdString(FormatStoredTime(*newest[1])));
        // The level is the row's icon: an error first, then an information.
        QCOMPARE(list.ItemImage(0), int(LOG_ERROR));
        QCOMPARE(list.ItemImage(1), int(LOG_INFO));
        // The icon is read through the model's decoration role, so it checks what the view draws,
        // not just the image index.
        QVERIFY(!list.model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        // Time sorts by ID: ascending puts the older row first.
        list.SortBy(0, true);
        QCOMPARE(list.ItemText(0, 3), QString("from the writer"));
    }

    // Each case gives the exact message the user is told and the data source that causes it.
    void failuresSayWhy_data() {
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("message");
        QTest::newRow("application log missing")
            << false << "view_bare"
            << "Data source 'view_bare' does not contain an application log.";
        QTest::newRow("report log missing")
            << true << "view_bare"
            << "Data source 'view_bare' does not contain a report log.";
        QTest::newRow("nobody answers")
            << false << "view_dead"
            << "Failed to connect to data source 'view_dead'. Please check your settings.";
    }

    void failuresSayWhy() {
        QFETCH(bool, report);
        QFETCH(QString, dsn);
        QFETCH(QString, message);
        // The report window is cast to the shared base so that Query and the checks below serve
        // both kinds.
        CLogViewerDlg* window = report ? static_cast<CLogViewerDlg*>(CReportLogDlg::Open(nullptr))
                                       : CApplicationLogDlg::Open(nullptr);
        QVERIFY(window);
        m_answers.texts.clear();
        // Query still requires the busy state and its end, so failures must also restore the
        // buttons.
        Query(*window, dsn, Day(2026, 3, 1), Day(2026, 3, 3));
        QCOMPARE(m_answers.texts, QStringList{message});
        QCOMPARE(window->List()->RowCount(), 0);
        QCOMPARE(window->List()->EmptyText(), QString());
    }

    void deleteRemovesTheDayRangeOnly_data() {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("PostgreSQL") << "view_pg";
        QTest::newRow("SQLite") << "view_sqlite";
    }

    void deleteRemovesTheDayRangeOnly() {
        QFETCH(QString, dsn);
        const std::string name = dsn.toStdString();
        // The rows sit on both edges of 10 May, plus one at the first second of 11 May, so a
        // one-day delete must take exactly two.
        QVERIFY(InsertAppLog(name, {{"2026-05-10 00:00:00", "far", "10.1.1.1", 0, "gone 1"},
                                    {"2026-05-10 23:59:59", "far", "10.1.1.2", 3, "gone 2"},
                                    {"2026-05-11 00:00:00", "far", "10.1.1.3", 0, "kept"}}));
        CApplicationLogDlg* window = OpenAppLog();
        QVERIFY(window);
        Query(*window, dsn, Day(2026, 5, 10), Day(2026, 5, 11));
        QCOMPARE(window->List()->RowCount(), 3);
        m_answers.texts.clear();

        // The IP and level filters do not narrow a delete.
        window->AddressCombo()->setCurrentText("1.2.3.4");
        window->LevelCombo()->setCurrentIndex(0);
        window->ToPicker()->setDate(Day(2026, 5, 10));
        const QString question =
            QString(
                "This will delete all entries between %1 and %1 from the application log in "
                "data source '%2'.\nAre you sure you want to do this?")
                .arg(QString::fromStdString(ShortDate(Day(2026, 5, 10))), dsn);
        // With No, the question is asked and nothing is deleted, so the list still shows all 3
        // rows.
        m_answers.reply = QMessageBox::No;
        window->DeleteRange();
        QCOMPARE(m_answers.texts, QStringList{question});
        QCOMPARE(window->List()->RowCount(), 3);

        m_answers.texts.clear();
        m_answers.reply = QMessageBox::Yes;
        window->DeleteRange();
        QCOMPARE(m_answers.texts, QStringList{question});
        // After the delete the list is emptied, and Refresh stays usable to query again.
        QCOMPARE(window->List()->RowCount(), 0);
        QVERIFY(window->RefreshButton()->isEnabled());

        Query(*window, dsn, Day(2026, 5, 1), Day(2026, 5, 31));
        QCOMPARE(Column(*window->List(), 3), QStringList{"kept"});
        // 7 rows from Fill plus 3 inserted, minus the 2 deleted, gives 8.
        QCOMPARE(Count(name, "APPLOG"), 8);
        // Removes the remaining row so the row counts other tests rely on are the same as before
        // this test.
        Execute(name, "DELETE FROM APPLOG WHERE MESSAGE = 'kept'");
    }

    void saveAsWritesTheShownRows() {
        CApplicationLogDlg* window = OpenAppLog();
        QVERIFY(window);
        // Level 1 over 1 and 2 March keeps w1 and e1. i2 at 00:00:00 on the 2nd has TYPE 2 and is
        // excluded by the level.
        Query(*window, "view_sqlite", Day(2026, 3, 1), Day(2026, 3, 2), "*.*.*.*", 1);
        const QString path = QString::fromStdString(m_dir / "saved.txt");
        QVERIFY(SaveListToFile(window, *window->List(), path));
        // The expected file has a tab-separated title line and then the shown rows newest first,
        // each ending in CR LF.
        const std::string expected =
            "Time\tHost Name\tIP Address\tMessage\r\n" + FormatStoredTime("2026-03-01 23:59:59") +
            "\tfar\t10.66.1.2\tw1\r\n" + FormatStoredTime("2026-03-01 10:00:00") +
            "\tfar\t10.65.1.2\te1\r\n";
        QCOMPARE(QString::fromStdString(ReadFileText(path.toStdString())),
                 QString::fromStdString(expected));
    }

    void reportValuesSortByNumber_data() {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("PostgreSQL") << "view_pg";
        QTest::newRow("SQLite") << "view_sqlite";
    }

    void reportValuesSortByNumber() {
        QFETCH(QString, dsn);
        // The report window has no level filter, and opening it while the report log is off gives
        // its own message.
        CReportLogDlg* window = CReportLogDlg::Open(nullptr);
        QVERIFY(window);
        QCOMPARE(m_answers.texts,
                 QStringList{"The report log is disabled. You can only view data sources being "
                             "logged to by other machines."});
        QVERIFY(!window->LevelCombo());
        Query(*window, dsn, Day(2026, 3, 1), Day(2026, 3, 1));
        CMyListCtrl& list = *window->List();
        QCOMPARE(list.RowCount(), 3);
        QCOMPARE(list.ColumnTitle(6), QString("Disk Read"));
        QCOMPARE(list.ItemText(0, 3), QString("20 %"));
        QCOMPARE(list.ItemText(0, 8), QString("2.00 GB"));  // 2048 MB free
        QCOMPARE(list.ItemText(0, 9), QString("1.00 GB"));  // memory used
        QCOMPARE(list.ItemText(0, 14), QString("1 Gbps"));  // link
        // Ascending sort by Disk Read uses the stored numbers 900, 2048 and 10485760.
        list.SortBy(6, true);
        // As text "10.0 MB/s" would come first.
        QCOMPARE(Column(list, 6), (QStringList{"900 B/s", "2.0 kB/s", "10.0 MB/s"}));
        list.SortBy(6, false);
        QCOMPARE(Column(list, 6), (QStringList{"10.0 MB/s", "2.0 kB/s", "900 B/s"}));

        // The rows shown are drawn on the "Chart" page beside the list.
        QCOMPARE(window->RowsShown().size(), std::size_t(3));
        QCOMPARE(window->Pages()->tabText(0), QString("List"));
        QCOMPARE(window->Pages()->tabText(1), QString("Chart"));
        std::size_t points = 0;
        // Points from every shown series are counted. Three rows give three points in total.
        for (const auto& series : window->Chart()->Chart()->Series().shown) {
            points += series.points.size();
        }
        QCOMPARE(points, std::size_t(3));
        // With ORVANE_SCREENSHOT_DIR set, both pages are saved there to be looked at.
        if (const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
            !folder.isEmpty()) {
            for (int tab : {0, 1}) {
                window->Pages()->setCurrentIndex(tab);
                // Each page is saved as report-log-<dsn>-<tab>.png.
                window->grab().save(QString("%1/report-log-%2-%3.png").arg(folder, dsn).arg(tab));
            }
            window->Pages()->setCurrentIndex(0);
        }

        // Column widths are remembered.
        list.setColumnWidth(1, 123);
        CloseAndWait(window);
        window = CReportLogDlg::Open(nullptr);
        QCOMPARE(window->List()->columnWidth(1), 123);
    }

    void oneWindowOfEachKind() {
        CApplicationLogDlg* window = OpenAppLog();
        QVERIFY(window);
        // Only the opening message, because the program's log is off.
        QCOMPARE(m_answers.texts.size(), 1);
        window->FromPicker()->setDate(Day(2026, 3, 2));
        window->showMinimized();
        // A second command brings the same window back, without asking again.
        QCOMPARE(CApplicationLogDlg::Open(nullptr), window);
        QVERIFY(!window->isMinimized());
        QCOMPARE(m_answers.texts.size(), 1);
        // A report window can exist at the same time; the limit of one window is per kind.
        QVERIFY(CReportLogDlg::Open(nullptr) != nullptr);

        // Reopened, "From" is where it was left and "to" is today.
        CloseAndWait(window);
        window = CApplicationLogDlg::Open(nullptr);
        QVERIFY(window);
        QCOMPARE(window->FromPicker()->date(), Day(2026, 3, 2));
        QCOMPARE(window->ToPicker()->date(), QDate::currentDate());
    }

    void noDataSourcesClosesTheWindow() {
        // With no data sources, Open tells the user and closes the window. The file is written
        // again at once so later tests are not affected if a check here fails.
        WriteFileText(m_odbcIni, "");
        QPointer<CApplicationLogDlg> window = CApplicationLogDlg::Open(nullptr);
        WriteFileText(m_odbcIni, DataSources());
        QCOMPARE(m_answers.texts,
                 QStringList{"There are no ODBC data sources setup on this system.\nSee the "
                             "settings for more information."});
        // The window stops being current right away, while its deletion may come later; hence the
        // separate null check.
        QVERIFY(!CApplicationLogDlg::Current());
        QTRY_VERIFY(window.isNull());
    }

    void largeLogKeepsTheWindowTurning() {
        CApplicationLogDlg* window = OpenAppLog();
        QVERIFY(window);
        // The longest time between two ticks while the 200,000 rows are read and shown.
        QElapsedTimer clock;
        // last starts at 0 and the clock starts just before the timer, so the first gap is
        // measured from the start.
        qint64 last = 0, longest = 0;
        QTimer ticks;
        ticks.setInterval(10);
        // The lambda runs on this thread's event loop, so a gap larger than 10 ms shows a time
        // when the loop did not turn.
        connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        ticks.start();
        // Query spins the event loop through QTRY_VERIFY_WITH_TIMEOUT, which lets the timer fire
        // while rows arrive.
        Query(*window, "view_big", Day(2026, 6, 1), Day(2026, 6, 1));
        ticks.stop();
        QCOMPARE(window->List()->RowCount(), kBigRows);
        // Row 0 is the row inserted last, with number kBigRows, since all rows share one time.
        QCOMPARE(window->List()->ItemText(0, 3),
                 QString("a message of the big log, number %1").arg(kBigRows));
        qInfo("%d rows in %lld ms, longest gap between ticks %lld ms", kBigRows,
              static_cast<long long>(clock.elapsed()), static_cast<long long>(longest));
        QVERIFY2(longest <= kStallLimitMs,
                 qPrintable(QString("the window stalled %1 ms").arg(longest)));
    }

    void cancelStopsTheQuery() {
        CApplicationLogDlg* window = OpenAppLog();
        QVERIFY(window);
        QSignalSpy finished(window, &CLogViewerDlg::queryFinished);
        // Query is not used here, because it would wait for the end. Refresh is started directly
        // and cancelled once the first rows are shown.
        window->AddressCombo()->setCurrentText("*.*.*.*");
        for (int i = 0; i < window->DataSourceCombo()->count(); ++i) {
            if (window->DataSourceCombo()->itemText(i).startsWith("view_big")) {
                window->DataSourceCombo()->setCurrentIndex(i);
            }
        }
        window->FromPicker()->setDate(Day(2026, 6, 1));
        window->ToPicker()->setDate(Day(2026, 6, 1));
        window->Refresh();
        QTRY_VERIFY_WITH_TIMEOUT(window->List()->RowCount() > 0, 30000);
        // While the query runs, the Refresh button reads Cancel, so clicking it cancels the query.
        QTest::mouseClick(window->RefreshButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 30000);
        const int shown = window->List()->RowCount();
        QVERIFY2(shown > 0 && shown < kBigRows, qPrintable(QString::number(shown)));
        // The count uses QLocale, so large numbers carry the locale's group separators.
        QCOMPARE(window->StatusLabel()->text(),
                 QString("Cancelled: showing %1 rows").arg(QLocale().toString(shown)));
        QCOMPARE(static_cast<int>(window->RowsShown().size()), shown);
        // A cancelled query raises no message of its own.
        QVERIFY(m_answers.texts.size() == 1);  // only the opening's "disabled"
        QCOMPARE(window->RefreshButton()->text(), QString("Refresh"));
        QVERIFY(window->RefreshButton()->isEnabled());
    }

    void closingDuringAQueryEndsTheWorker_data() {
        QTest::addColumn<bool>("afterFirstRowset");
        QTest::newRow("before any row") << false;
        QTest::newRow("while rows arrive") << true;
    }

    void closingDuringAQueryEndsTheWorker() {
        QFETCH(bool, afterFirstRowset);
        // QPointer lets the test see the deletion that follows the end of the reading thread.
        QPointer<CApplicationLogDlg> window = OpenAppLog();
        QVERIFY(window);
        for (int i = 0; i < window->DataSourceCombo()->count(); ++i) {
            if (window->DataSourceCombo()->itemText(i).startsWith("view_big")) {
                window->DataSourceCombo()->setCurrentIndex(i);
            }
        }
        window->FromPicker()->setDate(Day(2026, 6, 1));
        window->ToPicker()->setDate(Day(2026, 6, 1));
        window->Refresh();
        // Without this wait the window closes before any row arrives; with it, the window closes
        // while rows are still being read.
        if (afterFirstRowset) QTRY_VERIFY_WITH_TIMEOUT(window->List()->RowCount() > 0, 30000);
        window->close();
        // Gone from the commands at once; deleted once its thread has ended.
        QVERIFY(!CApplicationLogDlg::Current());
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 30000);
        // Closing during a query raises no message beyond the opening one.
        QCOMPARE(m_answers.texts.size(), 1);
        // A new command opens a new window.
        QVERIFY(CApplicationLogDlg::Open(nullptr) != nullptr);
    }
};

ORVANE_UI_TEST(LogViewersTest);
#include "log_viewers_test.moc"
