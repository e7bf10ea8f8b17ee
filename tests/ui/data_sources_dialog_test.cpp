// The Data Sources dialog over a throw-away ODBCSYSINI and ODBCINI: user and system sources
// listed with their drivers, system ones read-only, a SQLite source added through the edit
// dialog (its file created), a reserved name refused, a source in use by a log kept, Test
// saying what answered, and the selection kept across a refill.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "platform/odbc/OdbcDataSourceConfig.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/DataSourcesDlg.h"

namespace {

// Answers every message, question and edit dialog without showing a window.
class ScriptedDataSourcesDlg : public CDataSourcesDlg {
public:
    using CDataSourcesDlg::CDataSourcesDlg;

    // Texts the dialog would have shown, kept in order so tests can check their content and count.
    QStringList messages;
    QStringList questions;
    QStringList editErrors;
    // Set by each test to fill the edit dialog's fields; it may be empty.
    std::function<void(CDataSourceEditDlg&)> fill;  // then OK is pressed

protected:
    void ShowMessage(const QString& text) override { messages << text; }
    QMessageBox::StandardButton AskQuestion(const QString& text) override {
        questions << text;
        // Every question is answered Yes, so a confirmed removal always goes ahead.
        return QMessageBox::Yes;
    }
    bool RunEditDialog(CDataSourceEditDlg& dialog) override;
};

// Runs fill, then presses OK through accept(). If accept left an error, the text is recorded. True
// is returned only if the dialog really ended Accepted, so a refused entry counts as cancelled.
bool ScriptedDataSourcesDlg::RunEditDialog(CDataSourceEditDlg& dialog) {
    if (fill) fill(dialog);
    dialog.accept();
    if (!dialog.Error().isEmpty()) editErrors << dialog.Error();
    return dialog.result() == QDialog::Accepted;
}

// Finds a source by its text in the name column; -1 if none matches.
int RowOf(const CMyListCtrl& list, const QString& name) {
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.ItemText(row, CDataSourcesDlg::kNameColumn) == name) return row;
    }
    return -1;
}

}  // namespace

class DataSourcesDialogTest : public QObject {
    Q_OBJECT

private:
    // Holds the user odbc.ini, the sys folder with the system files, and the database files for
    // the whole test case.
    std::unique_ptr<TempDir> m_dir;
    std::string m_library;  // the SQLite driver's file, which "beta" names instead of "SQLite3"

    // Three user sources: alpha with a description, Orvane, and beta, whose Driver is the library
    // path instead of the SQLite3 section name. The file is rewritten before each test so adds and
    // removals do not carry over.
    void WriteUserFile() {
        std::ofstream(*m_dir / "odbc.ini")
            << "[alpha]\nDescription=first\nDriver=SQLite3\nDatabase=" << (*m_dir / "alpha.db")
            << "\n\n[Orvane]\nDriver=SQLite3\nDatabase=" << (*m_dir / "orvane.db")
            << "\n\n[beta]\nDriver=" << m_library << "\nDatabase=" << (*m_dir / "beta.db") << "\n";
    }

private slots:
    void initTestCase() {
        m_dir = std::make_unique<TempDir>();
        // The test case fails at once if no SQLite ODBC driver is found, since every source below
        // depends on it.
        m_library = FindDatabaseDriver(DataSourceDatabase::SQLite, {}, OdbcDriverFolders());
        QVERIFY2(!m_library.empty(), "the SQLite ODBC driver is not installed");
        std::filesystem::create_directories(*m_dir / "sys");
        // Registers the found library under the name SQLite3, which alpha, Orvane and sys_one
        // refer to. sys_one is the only system source.
        std::ofstream(*m_dir / "sys/odbcinst.ini") << "[SQLite3]\nDriver=" << m_library << "\n";
        std::ofstream(*m_dir / "sys/odbc.ini")
            << "[sys_one]\nDescription=system\nDriver=SQLite3\nDatabase=" << (*m_dir / "s.db")
            << "\n";
        // unixODBC reads ODBCSYSINI once, before the first call.
        ::setenv("ODBCSYSINI", (*m_dir / "sys").c_str(), 1);
        ::setenv("ODBCINI", (*m_dir / "odbc.ini").c_str(), 1);
    }

    void init() { WriteUserFile(); }

    void listsSourcesAndKeepsSystemOnesReadOnly() {
        ScriptedDataSourcesDlg dialog(nullptr, nullptr);
        CMyListCtrl& list = *dialog.List();
        // Three user sources plus one system source.
        QCOMPARE(list.RowCount(), 4);
        int system = RowOf(list, "sys_one");
        QVERIFY(system >= 0);
        QCOMPARE(list.ItemText(system, CDataSourcesDlg::kKindColumn), QString("System"));
        QCOMPARE(list.ItemText(system, CDataSourcesDlg::kDriverColumn), QString("SQLite3"));
        QCOMPARE(list.ItemText(RowOf(list, "alpha"), CDataSourcesDlg::kDescriptionColumn),
                 QString("first"));

        // A system source can be tested but not edited or removed.
        QVERIFY(dialog.SelectSource("sys_one", OdbcDataSourceKind::System));
        QVERIFY(!dialog.EditButton()->isEnabled());
        QVERIFY(!dialog.RemoveButton()->isEnabled());
        QVERIFY(dialog.TestButton()->isEnabled());
        QVERIFY(dialog.SelectSource("alpha", OdbcDataSourceKind::User));
        QVERIFY(dialog.EditButton()->isEnabled());
        QVERIFY(dialog.RemoveButton()->isEnabled());

        // The selection survives a refill.
        dialog.Refill();
        std::vector<int> selected = list.SelectedRows();
        QCOMPARE(selected.size(), std::size_t(1));
        QCOMPARE(list.ItemText(selected[0], 0), QString("alpha"));

        // Testing alpha reports one message naming what answered, and it does not count as a
        // change.
        dialog.OnTest();
        QCOMPARE(dialog.messages.size(), 1);
        QVERIFY2(dialog.messages[0].contains("SQLite"), qPrintable(dialog.messages[0]));
        QVERIFY(!dialog.Changed());
    }

    void addsASqliteSourceAndRefusesReservedNames() {
        ScriptedDataSourcesDlg dialog(nullptr, nullptr);
        QSignalSpy changed(&dialog, &CDataSourcesDlg::dataSourcesChanged);
        const std::string file = *m_dir / "new/added.db";
        QString name = "bad;name";
        // The edit dialog is filled on each OnAdd through the captured name, so the second call
        // below uses the changed name.
        dialog.fill = [&](CDataSourceEditDlg& edit) {
            edit.NameEdit()->setText(name);
            edit.DatabaseCombo()->setCurrentText("SQLite");
            edit.FileEdit()->setText(QString::fromStdString(file));
        };
        dialog.OnAdd();
        // ';' is refused in a name, and the error quotes it. Nothing is added and
        // dataSourcesChanged is not emitted.
        QCOMPARE(dialog.editErrors.size(), 1);
        QVERIFY2(dialog.editErrors[0].contains("';'"), qPrintable(dialog.editErrors[0]));
        QCOMPARE(dialog.List()->RowCount(), 4);
        QCOMPARE(changed.count(), 0);

        // A name with a space is accepted. The database file is created even though its folder
        // new/ did not exist, and the new row is the only one selected.
        name = "added one";
        dialog.OnAdd();
        QCOMPARE(dialog.editErrors.size(), 1);
        QVERIFY(std::filesystem::is_regular_file(file));
        int row = RowOf(*dialog.List(), name);
        QVERIFY(row >= 0);
        QCOMPARE(dialog.List()->SelectedRows(), std::vector<int>{row});
        QVERIFY(dialog.Changed());
        QCOMPARE(changed.count(), 1);
        dialog.OnTest();
        QVERIFY2(dialog.messages.back().contains("SQLite"), qPrintable(dialog.messages.back()));
    }

    void editKeepsTheDriverItNames() {
        ScriptedDataSourcesDlg dialog(nullptr, nullptr);
        // beta names the library path, yet the edit dialog still shows the SQLite database type;
        // only the file is changed.
        dialog.fill = [](CDataSourceEditDlg& edit) {
            QCOMPARE(edit.DatabaseCombo()->currentText(), QString("SQLite"));
            edit.FileEdit()->setText(edit.FileEdit()->text() + ".moved");
        };
        QVERIFY(dialog.SelectSource("beta", OdbcDataSourceKind::User));
        dialog.OnEdit();
        QVERIFY2(dialog.messages.isEmpty(), qPrintable(dialog.messages.join('\n')));
        UserDataSourceSpec spec;
        QVERIFY(ReadUserDataSource("beta", spec).ok);
        QCOMPARE(spec.file, *m_dir / "beta.db.moved");
        // After the edit the stored driver is still the library path; it is not replaced by the
        // SQLite3 name.
        QCOMPARE(spec.driver, m_library);
    }

    void removesOnlySourcesNoLogUses() {
        std::set<std::string> used{"Orvane"};
        // The first argument reports which log uses a source name; an empty string means it is
        // free. Only Orvane is in use here.
        ScriptedDataSourcesDlg dialog(
            [&](const std::string& name) {
                return used.count(name) > 0 ? std::string("the Report Log (its page)") : "";
            },
            nullptr);
        QVERIFY(dialog.SelectSource("Orvane", OdbcDataSourceKind::User));
        dialog.OnRemove();
        // It names the log that holds the source and how to free it.
        QCOMPARE(dialog.messages,
                 QStringList{"Data source 'Orvane' is used by the Report Log (its page) and cannot "
                             "be removed.\n\nTo free it, choose Disable or another data source "
                             "there and close Settings with OK; then remove it."});
        // The refused source stays listed, nothing counts as changed, and no question was asked.
        QVERIFY(RowOf(*dialog.List(), "Orvane") >= 0);
        QVERIFY(!dialog.Changed());

        QVERIFY(dialog.SelectSource("alpha", OdbcDataSourceKind::User));
        dialog.OnRemove();
        // Removing a free source asks once, and the answer is Yes; the row then goes away and the
        // dialog counts as changed.
        QCOMPARE(dialog.questions.size(), 1);
        QCOMPARE(RowOf(*dialog.List(), "alpha"), -1);
        QVERIFY(dialog.Changed());
    }
};

ORVANE_UI_TEST(DataSourcesDialogTest);
#include "data_sources_dialog_test.moc"
