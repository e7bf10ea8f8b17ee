// The Logging and Report pages against real data sources: the test PostgreSQL cluster (the
// log table and its indexes created on OK), the same cluster read-only and a server that is
// not there (refused, nothing stored), one that never answers (Cancel returns at once), a
// SQLite file, a stored data source that is gone (the page opens on "Disable"), and the list
// refilled after the Data Sources dialog changed it.
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "config/Settings.h"
#include "logging/LogTables.h"
#include "platform/odbc/OdbcStatement.h"
#include "support/LogTestSetup.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/MyComboBox.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/DataSourcesDlg.h"
#include "ui/framework/ProgressDlg.h"
#include "ui/settings/LoggingPage.h"
#include "ui/settings/ReportPage.h"

namespace {

// Collects the texts the page would show in a message box and answers Ok, so refusals are recorded
// without a modal loop.
struct Messages {
    QStringList texts;
    void Attach(CSettingsPage& page) {
        page.SetMessageSink(
            [this](const QString& text, QMessageBox::Icon, QMessageBox::StandardButtons) {
                texts << text;
                return QMessageBox::Ok;
            });
    }
};

// Runs act once on the next modal window of that type, from inside its event loop.
template <class Window>
void WhenModal(std::function<void(Window&)> act) {
    // The timer is parented to qApp so it outlives the caller, which is about to block in the
    // modal window's event loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // Polls every 10 ms and ignores ticks while no modal window of the requested type is active.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window) return;
        // The timer is stopped and scheduled for deletion before act runs. act may itself open
        // another modal window and block, and the timer must not fire again meanwhile.
        timer->stop();
        timer->deleteLater();
        act(*window);
    });
    timer->start();
}

// The key lines of one section of an odbc.ini text, without its description.
struct StoredLog {
    int type, disconnect, interval;
    std::string dsn;
};

// Reads the settings object, not a file. The Logging page has no interval, so its interval reads
// as 0.
StoredLog Stored(bool report) {
    const CSettings& s = AppSettings();
    if (report)
        return {s.m_nReportType, s.m_nReportDisconnect, s.m_nReportInterval, s.m_strReportDsn};
    return {s.m_nLoggingType, s.m_nLoggingDisconnect, 0, s.m_strLoggingDsn};
}

std::unique_ptr<CDataSourcePage> MakePage(bool report) {
    if (report) return std::make_unique<CReportPage>();
    return std::make_unique<CLoggingPage>();
}

// Selects the entry of that data source; false when it is not listed.
bool Choose(CDataSourcePage& page, const QString& name) {
    CMyComboBox& combo = *page.DataSourceCombo();
    for (int i = 0; i < combo.count(); ++i) {
        // An entry matches either its bare name or the name followed by " - " and a description.
        // So "page_pg" does not match "page_pg_ro - Log pages, read-only".
        if (combo.itemText(i) == name || combo.itemText(i).startsWith(name + " - ")) {
            combo.setCurrentIndex(i);
            // Also checks that the page itself reports the choice, not just that the combo index
            // moved.
            return page.SelectedDataSource() == name.toStdString();
        }
    }
    return false;
}

}  // namespace

class SettingsLogPagesTest : public QObject {
    Q_OBJECT

private:
    PerTestHome m_home;
    TempDir m_dir;
    std::string m_odbcIni;
    TestPostgresSchema m_postgres;
    QTcpServer m_silent;

    void WriteDataSources(const std::string& extra = {}) {
        // The read-only one first: choosing "page_pg" by prefix alone would take it.
        const std::string postgres = m_postgres.DataSourceLines();
        // extra goes before the fixed sections, so any added source comes first in the file.
        WriteFileText(m_odbcIni,
                      extra + "[page_pg_ro]\nDescription=Log pages, read-only\n" + postgres +
                          "ReadOnly=1\n\n[page_pg]\nDescription=Log pages PostgreSQL\n" + postgres +
                          "\n[page_dead]\nDescription=Nobody listens\n" + NoDatabaseLines(1) +
                          "\n[page_sqlite]\nDriver=SQLite3\nDatabase=" + m_dir / "page.db" +
                          "\nTimeout=10000\n");
    }

    // Adds a data source on m_silent, whose port the kernel accepts on and nobody answers.
    // Always the same text: unixODBC may keep a file rewritten within the same second.
    void AddSilentDataSource() {
        WriteDataSources("[page_silent]\n" + NoDatabaseLines(m_silent.serverPort()) +
                         "Username=none\nSSLmode=disable\n\n");
    }

    // The names of the indexes on a log table, as the data source lists them.
    QStringList IndexNames(const std::string& dsn, const LogTable& table) {
        OdbcConnection connection;
        // Opens the data source through the DSN set up in ODBCINI. A failure only warns and yields
        // an empty list.
        OdbcResult result = connection.Open("DSN=" + dsn);
        if (!result.ok) qWarning("%s", result.error.c_str());
        const QString name = QString(table.name);
        // PostgreSQL folds unquoted identifiers to lower case, so the table name is lowered for
        // pg_indexes. SQLite's sqlite_master keeps the name as it was created.
        const std::string sql =
            dsn == "page_sqlite"
                ? "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '" +
                      name.toStdString() + "'"
                : "SELECT indexname FROM pg_indexes WHERE schemaname = '" + m_postgres.name +
                      "' AND tablename = '" + name.toLower().toStdString() + "'";
        OdbcStatement statement(connection);
        OdbcRows rows;
        // Each step runs only if the previous one succeeded, and Fetch repeats until the rows are
        // complete.
        if (result.ok) result = statement.Prepare(sql);
        if (result.ok) result = statement.Execute();
        while (result.ok && !rows.complete) result = statement.Fetch(rows);
        if (!result.ok) qWarning("%s: %s", sql.c_str(), result.error.c_str());
        QStringList names;
        for (const OdbcTextRow& row : rows.rows) {
            // Names are upper-cased so that both databases compare the same against the "_IND"
            // filters.
            if (!row.empty() && row[0]) names << QString::fromStdString(*row[0]).toUpper();
        }
        return names;
    }

    void DropLogTables() {
        OdbcConnection connection;
        QVERIFY2(connection.Open("DSN=page_pg").ok, connection.LastError().c_str());
        // Dropping both log tables and removing the SQLite file gives every test a database
        // without log tables, so Accept must create them.
        connection.ExecuteDirect("DROP TABLE IF EXISTS APPLOG");
        connection.ExecuteDirect("DROP TABLE IF EXISTS REPORTLOG");
        std::filesystem::remove(m_dir / "page.db");
    }

private slots:
    void initTestCase() {
        // Missing lists what the test cluster setup lacks; an empty text means everything is
        // present.
        m_postgres = TestPostgresSchema::Read("logpages");
        QVERIFY2(m_postgres.Missing().empty(), m_postgres.Missing().c_str());
        m_odbcIni = m_dir / "odbc.ini";
        // unixODBC reads ODBCSYSINI once, before the first call.
        ::setenv("ODBCSYSINI", m_postgres.files.odbcSysIni.c_str(), 1);
        ::setenv("ODBCINI", m_odbcIni.c_str(), 1);
        // m_silent accepts connections on a free localhost port, but nothing ever reads from or
        // writes to them.
        QVERIFY(m_silent.listen(QHostAddress::LocalHost));
        WriteDataSources();
        // Creates the test schema through page_pg; an empty text means it succeeded.
        const std::string failure = m_postgres.Create("page_pg");
        QVERIFY2(failure.empty(), failure.c_str());
    }

    // Drops the schema created in initTestCase.
    void cleanupTestCase() { m_postgres.Drop("page_pg"); }

    void init() {
        m_home.Begin();
        // The file is rewritten before each test because some tests add sources to it.
        WriteDataSources();
        DropLogTables();
        // After ResetLogSettings the stored values are the ones the tests check: type 0, no DSN,
        // and 60 for both disconnect and interval.
        ResetLogSettings();
    }

    void cleanup() {
        ResetLogSettings();
        m_home.End();
    }

    void okCreatesTheLogTableAndStores_data() {
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("dsn");
        QTest::newRow("logging, PostgreSQL") << false << "page_pg";
        QTest::newRow("report, PostgreSQL") << true << "page_pg";
        QTest::newRow("logging, SQLite") << false << "page_sqlite";
        QTest::newRow("report, SQLite") << true << "page_sqlite";
    }
    void okCreatesTheLogTableAndStores() {
        QFETCH(bool, report);
        QFETCH(QString, dsn);
        const LogTable& table = report ? ReportLogTable() : AppLogTable();
        auto page = MakePage(report);
        Messages messages;
        messages.Attach(*page);
        // A fresh page starts on Disable because the settings were reset.
        QVERIFY(page->DisableRadio()->isChecked());

        page->OdbcRadio()->setChecked(true);
        QVERIFY(Choose(*page, dsn));
        page->DisconnectEdit()->setText("45");
        // Only the Report page has an interval field.
        if (report) static_cast<CReportPage&>(*page).IntervalEdit()->setText("300");
        QVERIFY2(page->Accept(), qPrintable(messages.texts.join("\n")));
        QVERIFY(messages.texts.isEmpty());

        // One index per indexed column, on the data source the page chose.
        const QStringList indexes = IndexNames(dsn.toStdString(), table).filter("_IND");
        QCOMPARE(indexes.size(), int(table.indexedColumns.size()));
        for (const char* column : table.indexedColumns) {
            // Each indexed column has exactly one index whose name contains "_<column>_IND".
            QVERIFY2(indexes.filter(QString("_%1_IND").arg(column)).size() == 1,
                     qPrintable(indexes.join(", ")));
        }
        const StoredLog stored = Stored(report);
        // Type 1 is what the page stores for the ODBC choice.
        QCOMPARE(stored.type, 1);
        QCOMPARE(QString::fromStdString(stored.dsn), dsn);
        QCOMPARE(stored.disconnect, 45);
        if (report) QCOMPARE(stored.interval, 300);

        // Accepting again finds the table there.
        QVERIFY(page->Accept());
        QCOMPARE(IndexNames(dsn.toStdString(), table).filter("_IND"), indexes);
    }

    void refusalsStoreNothing_data() {
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("disconnect");
        QTest::addColumn<QString>("message");  // empty: the driver's own text
        QTest::addColumn<int>("focused");      // the control id of the field shown
        // The read-only source points at the same cluster, so the refusal comes from its ReadOnly
        // setting.
        const QString readOnly = "Data source 'page_pg_ro' is connected to a read-only database.";
        QTest::newRow("logging, read-only") << false << "page_pg_ro"
                                            << ""
                                            << "30" << readOnly << 1427;
        QTest::newRow("report, read-only") << true << "page_pg_ro"
                                           << "30"
                                           << "30" << readOnly << 1430;
        // With no server, the message is the driver's own text and is checked only for the word
        // "connect".
        QTest::newRow("logging, no server") << false << "page_dead"
                                            << ""
                                            << "30"
                                            << "" << 1427;
        QTest::newRow("logging, empty field") << false << "page_pg"
                                              << ""
                                              << ""
                                              << "Please enter an integer." << 1429;
        // 99999999999 is above the int maximum of 2147483647, so it is refused like an empty
        // field.
        QTest::newRow("logging, beyond int") << false << "page_pg"
                                             << ""
                                             << "99999999999"
                                             << "Please enter an integer." << 1429;
        QTest::newRow("report, empty interval") << true << "page_pg"
                                                << ""
                                                << "30"
                                                << "Please enter an integer." << 1223;
        QTest::newRow("report, empty disconnect") << true << "page_pg"
                                                  << "30"
                                                  << ""
                                                  << "Please enter an integer." << 1418;
    }
    void refusalsStoreNothing() {
        QFETCH(bool, report);
        QFETCH(QString, dsn);
        QFETCH(QString, interval);
        QFETCH(QString, disconnect);
        QFETCH(QString, message);
        QFETCH(int, focused);
        QWidget window;  // focus needs a shown window
        auto page = MakePage(report);
        Messages messages;
        messages.Attach(*page);
        // Putting the page into a shown, active window lets Accept move the focus to the field at
        // fault.
        page->setParent(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        page->OdbcRadio()->setChecked(true);
        QVERIFY(Choose(*page, dsn));
        page->DisconnectEdit()->setText(disconnect);
        if (report) static_cast<CReportPage&>(*page).IntervalEdit()->setText(interval);
        QVERIFY(!page->Accept());
        QVERIFY(!page->IsAccepted());

        QCOMPARE(messages.texts.size(), 1);
        if (message.isEmpty()) {
            QVERIFY2(messages.texts[0].contains("connect", Qt::CaseInsensitive),
                     qPrintable(messages.texts[0]));
        } else {
            QCOMPARE(messages.texts[0], message);
        }
        // The control id of the focused widget tells which field the refusal pointed to.
        QCOMPARE(CMyDialog::ControlId(QApplication::focusWidget()), focused);
        const StoredLog stored = Stored(report);
        // Nothing is stored: the values are still the ones ResetLogSettings set.
        QCOMPARE(stored.type, 0);
        QCOMPARE(stored.dsn, std::string());
        QCOMPARE(stored.disconnect, 60);
        if (report) QCOMPARE(stored.interval, 60);
        // No log table appears on the PostgreSQL cluster, even for the read-only source that
        // points at it.
        QVERIFY(IndexNames("page_pg", report ? ReportLogTable() : AppLogTable()).isEmpty());
    }

    void aServerThatNeverAnswersShowsProgressAndIsRefused_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("waited out") << false;
        QTest::newRow("cancelled") << true;
    }
    void aServerThatNeverAnswersShowsProgressAndIsRefused() {
        QFETCH(bool, cancel);
        // The silent source is added before the page is built, so the page's list includes it.
        AddSilentDataSource();
        CLoggingPage page;
        Messages messages;
        messages.Attach(page);
        page.OdbcRadio()->setChecked(true);
        QVERIFY(Choose(page, "page_silent"));

        // The window keeps running its event loop while the check waits for the server.
        QString progress;
        QElapsedTimer sinceCancel;
        // Runs inside the progress dialog's loop. It reads the message and, when cancelling,
        // starts the clock just before clicking Cancel.
        WhenModal<CProgressDlg>([&](CProgressDlg& dialog) {
            progress = dialog.MessageLabel()->text();
            if (!cancel) return;
            sinceCancel.start();
            QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        });
        // Accept stays in the progress dialog until the check ends, either by timeout or by
        // Cancel.
        QVERIFY(!page.Accept());
        QCOMPARE(progress, QString("Checking data source 'page_silent'..."));
        if (cancel) {
            // The ODBC login alone would wait kOdbcLoginTimeout for the server; cancelled, the
            // check says nothing.
            QVERIFY2(sinceCancel.elapsed() < 1000,
                     qPrintable(QString::number(sinceCancel.elapsed())));
            QVERIFY(messages.texts.isEmpty());
        } else {
            QCOMPARE(messages.texts.size(), 1);
        }
        // Either way the wait cursor is gone and nothing was stored.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(AppSettings().m_nLoggingType.load(), 0);
        QCOMPARE(AppSettings().m_strLoggingDsn.Get(), std::string());
        // An abandoned login ends now rather than at its timeout, after this program.
        while (QTcpSocket* connection = m_silent.nextPendingConnection()) connection->abort();
    }

    void opensOnTheStoredDataSourceOrOnDisable_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("odbc");
        QTest::addColumn<QString>("selected");
        // The read-only source is listed first and begins with "page_pg".
        QTest::newRow("exact name") << 1 << "page_pg" << true << "page_pg";
        QTest::newRow("other case") << 1 << "PAGE_SQLITE" << true << "page_sqlite";
        QTest::newRow("prefix") << 1 << "page_sq" << true << "page_sqlite";
        // A stored name that is not in the list opens on Disable with the first entry, page_pg_ro,
        // selected; an empty name does the same.
        QTest::newRow("gone") << 1 << "gone_away" << false << "page_pg_ro";
        QTest::newRow("no name") << 1 << "" << false << "page_pg_ro";
        // With type 0 the stored name still selects its entry, but the page opens on Disable.
        QTest::newRow("disabled") << 0 << "page_sqlite" << false << "page_sqlite";
    }
    void opensOnTheStoredDataSourceOrOnDisable() {
        QFETCH(int, type);
        QFETCH(QString, stored);
        QFETCH(bool, odbc);
        QFETCH(QString, selected);
        for (bool report : {false, true}) {
            // The stored values are set before each page is built, because the page reads them
            // when it is constructed.
            CSettings& s = AppSettings();
            (report ? s.m_nReportType : s.m_nLoggingType) = type;
            (report ? s.m_strReportDsn : s.m_strLoggingDsn) = stored.toStdString();
            auto page = MakePage(report);
            Messages messages;
            messages.Attach(*page);

            QCOMPARE(page->OdbcRadio()->isChecked(), odbc);
            QCOMPARE(page->DisableRadio()->isChecked(), !odbc);
            QCOMPARE(QString::fromStdString(page->SelectedDataSource()), selected);
            // "Disable" leaves only the radios to change.
            std::vector<int> odbcOnly = {
                report ? 1430 : 1427, report ? 1011 : 1428, 1420, 1421, report ? 1418 : 1429, 1422};
            // The Report page has three more controls that only ODBC enables.
            if (report) odbcOnly.insert(odbcOnly.end(), {1362, 1223, 1364});
            for (int id : odbcOnly) {
                QWidget* control = page->Control(id);
                QVERIFY2(control, qPrintable(QString::number(id)));
                QCOMPARE(control->isEnabled(), odbc);
            }
            // Toggling the radios enables and then disables the same controls.
            page->OdbcRadio()->setChecked(true);
            for (int id : odbcOnly) QVERIFY(page->Control(id)->isEnabled());
            page->DisableRadio()->setChecked(true);
            for (int id : odbcOnly) QVERIFY(!page->Control(id)->isEnabled());

            // OK on "Disable" checks nothing and stores type 0 with the entry shown.
            QVERIFY(page->Accept());
            QVERIFY(messages.texts.isEmpty());
            QCOMPARE(Stored(report).type, 0);
            QCOMPARE(QString::fromStdString(Stored(report).dsn), selected);
            // Resets the settings so the Report pass starts from the same stored values as the
            // Logging pass.
            ResetLogSettings();
        }
    }

    void entriesNameTheirDescription() {
        CReportPage page;
        CMyComboBox& combo = *page.DataSourceCombo();
        QStringList texts;
        for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
        // User sources in file order, then the test cluster's system one.
        QCOMPARE(texts,
                 QStringList({"page_pg_ro - Log pages, read-only", "page_pg - Log pages PostgreSQL",
                              "page_dead - Nobody listens", "page_sqlite",
                              "orvane_sqlite_system - Orvane test system data source"}));
        // Each entry's data is its own index.
        for (int i = 0; i < combo.count(); ++i) QCOMPARE(combo.itemData(i).toInt(), i);
        QCOMPARE(page.IntervalEdit()->text(), QString("60"));
        QCOMPARE(page.DisconnectEdit()->text(), QString("60"));
        // Digits only.
        page.OdbcRadio()->setChecked(true);
        // Typed after "60", the minus sign and the x are dropped, leaving "6015".
        QTest::keyClicks(page.IntervalEdit(), "-1x5");
        QCOMPARE(page.IntervalEdit()->text(), QString("6015"));

        // An entry too long for the box is cut, and its tip shows it whole.
        const std::string description = "The central log server of the head office, rack four";
        // Adds, in front of the others, a source whose description is too long for the box;
        // DataSourcesChanged picks it up.
        WriteDataSources("[a_long_name]\nDescription=" + description +
                         "\nDriver=SQLite3\nDatabase=" + m_dir / "long.db" + "\n\n");
        const QString longText = QString::fromStdString("a_long_name - " + description);
        page.DataSourcesChanged();
        QVERIFY(Choose(page, "a_long_name"));
        // The tip of a cut entry begins with its full text, then a blank line and the usual help
        // text. An entry that fits gets only the help text.
        QVERIFY2(page.DataSourceCombo()->toolTip().startsWith(longText + "\n\nThese are"),
                 qPrintable(page.DataSourceCombo()->toolTip()));
        QVERIFY(Choose(page, "page_sqlite"));
        QVERIFY(page.DataSourceCombo()->toolTip().startsWith("These are"));
    }

    void refillKeepsTheSelection() {
        // These values are stored before the page is built, so it opens on ODBC with page_sqlite.
        AppSettings().m_nLoggingType = 1;
        AppSettings().m_strLoggingDsn = "page_sqlite";
        CLoggingPage page;
        QVERIFY(page.OdbcRadio()->isChecked());
        QCOMPARE(page.SelectedDataSource(), std::string("page_sqlite"));

        // A source added in front moves the entry; the page keeps it chosen.
        WriteDataSources("[aaa_first]\nDriver=SQLite3\nDatabase=" + m_dir / "first.db" + "\n\n");
        // DataSourcesChanged rereads the list. aaa_first takes index 0, and the page keeps
        // page_sqlite by name, not by index.
        page.DataSourcesChanged();
        QCOMPARE(page.DataSourceCombo()->itemText(0), QString("aaa_first"));
        QCOMPARE(page.SelectedDataSource(), std::string("page_sqlite"));
        QVERIFY(page.OdbcRadio()->isChecked());

        // The chosen one gone: the first entry.
        WriteFileText(m_odbcIni,
                      "[aaa_first]\nDriver=SQLite3\nDatabase=" + m_dir / "first.db" + "\n");
        // With only aaa_first left, the page falls back to the first entry.
        page.DataSourcesChanged();
        QCOMPARE(page.SelectedDataSource(), std::string("aaa_first"));
    }

    void manageRefillsAfterTheDataSourcesDialog() {
        AppSettings().m_nLoggingType = 1;
        AppSettings().m_strLoggingDsn = "page_sqlite";
        CLoggingPage page;
        // Counting this signal shows that the page announces a change only when the dialog
        // actually changed the list.
        QSignalSpy changed(&page, &CSettingsPage::dataSourcesChanged);
        const std::string added = m_dir / "added.db";

        QString inUse;
        bool opened = false;
        // Each nested WhenModal is set up before the blocking call it answers: the box before
        // OnRemove and the edit dialog before OnAdd.
        WhenModal<CDataSourcesDlg>([&](CDataSourcesDlg& manager) {
            opened = true;
            // The page's data source is selected; the log writes to it, so it stays.
            const std::vector<int> rows = manager.List()->SelectedRows();
            // The manager opens with the page's data source selected.
            QCOMPARE(rows.size(), std::size_t(1));
            WhenModal<QMessageBox>([&](QMessageBox& box) {
                inUse = box.text();
                box.accept();
            });
            // Removing the source is refused with a box saying it is in use. The box is accepted
            // and the source stays.
            manager.OnRemove();
            WhenModal<CDataSourceEditDlg>([&](CDataSourceEditDlg& edit) {
                edit.NameEdit()->setText("added_src");
                edit.DatabaseCombo()->setCurrentText("SQLite");
                edit.FileEdit()->setText(QString::fromStdString(added));
                edit.accept();
            });
            // Adds an SQLite source whose file exists once the dialogs are accepted.
            manager.OnAdd();
            manager.accept();
        });
        QTest::mouseClick(page.ManageButton(), Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(inUse,
                 QString("Data source 'page_sqlite' is used by the Application Log (Settings > "
                         "General > Logging) and cannot be removed.\n\nTo free it, choose "
                         "Disable or another data source there and close Settings with OK; then "
                         "remove it."));
        QCOMPARE(changed.count(), 1);
        // The list now holds the added source, and page_sqlite stays chosen.
        QVERIFY(page.DataSourceCombo()->findText("added_src") >= 0);
        QCOMPARE(page.SelectedDataSource(), std::string("page_sqlite"));
        QVERIFY(std::filesystem::is_regular_file(added));

        // Closing it without a change leaves the list alone.
        WhenModal<CDataSourcesDlg>([](CDataSourcesDlg& manager) { manager.accept(); });
        // Opening the manager again and closing it at once sends no further change signal.
        QTest::mouseClick(page.ManageButton(), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
    }
};

ORVANE_UI_TEST(SettingsLogPagesTest);
#include "settings_log_pages_test.moc"
