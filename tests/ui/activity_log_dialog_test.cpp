// The activity log window: the level filter, the user-interface thread's mark and its hidden
// column, newest first, clock times, re-sorting after a level change, the snapshot, placement,
// and Save As with its file format and questions.
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <memory>
#include <thread>

#include "config/Registry.h"
#include "config/Settings.h"
#include "logging/ActivityLog.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/ActivityLogDlg.h"
#include "ui/dialogs/SaveListAs.h"
#include "ui/icons/Icons.h"

namespace {

using Dlg = CActivityLogDlg;

// Returns the list control the dialog hands out for kList, or null when that control is not a
// CMyListCtrl, since qobject_cast gives null on a type mismatch.
CMyListCtrl* List(Dlg& dialog) {
    return qobject_cast<CMyListCtrl*>(dialog.Control(Dlg::kList));
}

// Returns the level combo the same way, or null when the kLevelCombo control is not a QComboBox.
QComboBox* LevelCombo(Dlg& dialog) {
    return qobject_cast<QComboBox*>(dialog.Control(Dlg::kLevelCombo));
}

// Chooses a level as the user does: the selection is accepted.
void ChooseLevel(Dlg& dialog, int level) {
    // setCurrentIndex alone never emits activated, and emits nothing at all when the index does
    // not change; emitting activated is what makes choosing the already shown level refresh the
    // list, as the snapshot test relies on.
    LevelCombo(dialog)->setCurrentIndex(level);
    emit LevelCombo(dialog)->activated(level);
}

// Collects a column's texts from row 0 downwards, so a comparison checks the displayed order as
// well as the contents.
QStringList Column(CMyListCtrl& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.RowCount(); ++row) texts << list.ItemText(row, column);
    return texts;
}

// QIcon has no equality, so icons are compared by their 16 by 16 pixels.
QImage Image(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

// Runs answer on the next modal window of type T once it shows, from inside its own event
// loop; gives up after many turns of the loop so a missing window cannot keep it going.
template <typename T>
void WhenModal(std::function<void(T*)> answer, int turnsLeft = 10000) {
    // A zero timer fires only once an event loop runs, which for a modal window is the loop its
    // exec starts; so the answer must be queued before the call that opens the window. Each turn
    // without a matching window re-queues with one fewer turn; at zero it stops quietly and the
    // caller's own check fails instead of hanging.
    QTimer::singleShot(0, [answer, turnsLeft] {
        // Another kind of modal window (a message box while a file dialog is awaited) fails the
        // cast and the wait goes on.
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            answer(window);
        } else if (turnsLeft > 0) {
            WhenModal<T>(answer, turnsLeft - 1);
        }
    });
}

// Answers the next message box with button and keeps its text.
void AnswerBox(QMessageBox::StandardButton button, QString* text) {
    // The text pointer is kept in the lambda, so the QString it points to must outlive the box
    // being answered.
    WhenModal<QMessageBox>([button, text](QMessageBox* box) {
        *text = box->text();
        box->button(button)->click();
    });
}

}  // namespace

// Each slot runs between init and cleanup; ORVANE_UI_TEST at the end registers the class under
// this file's name.
class ActivityLogDialogTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh temporary directory and home for every test keep stored placement and settings from
    // one test out of the next; the two global settings are saved here and put back in cleanup.
    void init() {
        m_dir = std::make_unique<TempDir>();
        m_home = std::make_unique<ScopedXdgHome>(*m_dir);
        m_savedLevel = AppSettings().m_nLoggingLevel.load();
        m_savedGrid = AppSettings().m_bGridLines.load();
        AppSettings().m_nLoggingLevel = LOG_INFO;  // the stored default
        // Everything is kept, and nothing goes to the application log.
        m_log = std::make_unique<CActivityLog>(nullptr, LOG_DEBUG, nullptr);
    }
    // Tears down in reverse order: the log, then the home override, then the directory it points
    // into.
    void cleanup() {
        AppSettings().m_nLoggingLevel = m_savedLevel;
        AppSettings().m_bGridLines = m_savedGrid;
        m_log.reset();
        m_home.reset();
        m_dir.reset();
    }

    // Five entries of three levels; at Info the one Debug entry stays hidden.
    void levelFilterShowsTheLevelAndTheOnesAboveIt() {
        m_log->LogError("e1");
        m_log->LogInfo("i1");
        m_log->LogDebug("d1");
        m_log->LogErrorHere("e2");
        m_log->LogInfo("i2");

        AppSettings().m_nLoggingLevel = LOG_INFO;
        Dlg dialog(*m_log, "server1");
        CMyListCtrl* list = List(dialog);
        QVERIFY(list);
        // The combo index equals the level value, which the currentIndex check against
        // int(LOG_INFO) depends on.
        QCOMPARE(LevelCombo(dialog)->count(), 4);
        QCOMPARE(LevelCombo(dialog)->itemText(1), QStringLiteral("Warn"));
        QCOMPARE(LevelCombo(dialog)->currentIndex(), int(LOG_INFO));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Activity Log [server1]"));
        // Newest first: i2, logged last, heads the list and the hidden d1 leaves four rows.
        QCOMPARE(Column(*list, Dlg::kMessageColumn), QStringList({"i2", "e2", "i1", "e1"}));

        // Warning shows the same as Error because no warning was logged; the last case returns to
        // Info to prove the filter widens again.
        const struct {
            int level;
            QStringList messages, levels;
        } cases[] = {
            {LOG_ERROR, {"e2", "e1"}, {"Error", "Error"}},
            {LOG_WARNING, {"e2", "e1"}, {"Error", "Error"}},
            {LOG_DEBUG,
             {"i2", "e2", "d1", "i1", "e1"},
             {"Info", "Error", "Debug", "Info", "Error"}},
            {LOG_INFO, {"i2", "e2", "i1", "e1"}, {"Info", "Error", "Info", "Error"}},
        };
        for (const auto& c : cases) {
            ChooseLevel(dialog, c.level);
            QCOMPARE(Column(*list, Dlg::kMessageColumn), c.messages);
            QCOMPARE(Column(*list, Dlg::kLevelColumn), c.levels);
        }
        // Each row shows its level's icon.
        ChooseLevel(dialog, LOG_DEBUG);
        // The levels of the five rows at Debug, newest first, matching the messages i2, e2, d1,
        // i1, e1.
        const int levels[] = {LOG_INFO, LOG_ERROR, LOG_DEBUG, LOG_INFO, LOG_ERROR};
        for (int row = 0; row < list->RowCount(); ++row) {
            QCOMPARE(Image(list->model()
                               ->index(row, Dlg::kLevelColumn)
                               .data(Qt::DecorationRole)
                               .value<QIcon>()),
                     Image(LevelIcon(levels[row])));
        }
    }

    void userInterfaceThreadEntriesAreMarked() {
        m_log->LogInfo("from the window's thread");
        uint32_t worker = 0;
        // The worker records its own id and logs once; join makes both visible before they are
        // read.
        std::thread([&] {
            worker = CActivityLog::CurrentThreadId();
            m_log->LogInfo("from a worker");
        }).join();
        const uint32_t self = CActivityLog::CurrentThreadId();
        QVERIFY(worker != self);

        Dlg dialog(*m_log, "server1");
        CMyListCtrl* list = List(dialog);
        // The worker's entry, logged later, comes first; only the entry from the thread that built
        // the dialog carries " [M]".
        QCOMPARE(Column(*list, Dlg::kThreadColumn),
                 QStringList({QString::number(worker), QString("%1 [M]").arg(self)}));
        // Kept for Save As, not shown: a thread number means nothing to a user.
        QVERIFY(list->isColumnHidden(Dlg::kThreadColumn));
        QVERIFY(!list->isColumnHidden(Dlg::kTimeColumn));
    }

    // With CAPACITY + 5 entries the five oldest are dropped: the checks below hold for a CAPACITY
    // of 1000, leaving entry 1004 at row 0 and entry 5 at row 999.
    void newestFirstWithClockTimesAndResortedAfterALevelChange() {
        for (std::size_t i = 0; i < CActivityLog::CAPACITY + 5; ++i) m_log->LogInfo("entry %zu", i);
        AppSettings().m_nLoggingLevel = LOG_DEBUG;
        Dlg dialog(*m_log, "server1");
        CMyListCtrl* list = List(dialog);
        QCOMPARE(list->RowCount(), int(CActivityLog::CAPACITY));
        // The dialog opens sorted by time, newest first.
        QCOMPARE(list->SortColumn(), int(Dlg::kTimeColumn));
        QVERIFY(!list->SortAscending());
        QCOMPARE(list->ItemText(0, Dlg::kMessageColumn), QStringLiteral("entry 1004"));
        QCOMPARE(list->ItemText(999, Dlg::kMessageColumn), QStringLiteral("entry 5"));

        // The clock time of today's entries, written a moment ago.
        const QRegularExpression format("^\\d\\d:\\d\\d:\\d\\d$");
        for (int row = 0; row < list->RowCount(); ++row) {
            const QString time = list->ItemText(row, Dlg::kTimeColumn);
            QVERIFY2(format.match(time).hasMatch(), qPrintable(time));
            // secsTo is negative when the entry fell before midnight and the check runs after it;
            // adding a day and taking the remainder keeps 0 to 86399, e.g. entry 23:59:58 and now
            // 00:00:01 give -86397 + 86400 = 3.
            const int ago =
                (QTime::fromString(time, "HH:mm:ss").secsTo(QTime::currentTime()) + 86400) % 86400;
            QVERIFY2(ago >= 0 && ago < 60, qPrintable(time));
        }

        // Oldest first by a click on "Time"; a new level keeps that order.
        list->SortBy(Dlg::kTimeColumn, true);
        QCOMPARE(list->ItemText(0, Dlg::kMessageColumn), QStringLiteral("entry 5"));
        // A level change refills the list, yet keeps the chosen sort column and direction.
        ChooseLevel(dialog, LOG_INFO);
        QCOMPARE(list->SortColumn(), int(Dlg::kTimeColumn));
        QVERIFY(list->SortAscending());
        QCOMPARE(list->ItemText(0, Dlg::kMessageColumn), QStringLiteral("entry 5"));
        QCOMPARE(list->ItemText(999, Dlg::kMessageColumn), QStringLiteral("entry 1004"));
    }

    // Ticks count milliseconds before now. 6500 - 1000 = 5500 ms before 00:00:30 is 00:00:24.5,
    // shown as 00:00:24. 0xFFFFFC18 is 2^32 - 1000, so the unsigned difference from 5000 wraps to
    // 6000 ms, again 00:00:24. 45000 ms before 00:00:30 falls on the day before and is shown with
    // its date.
    void entryTimesAreClockTimesAcrossTickWrapsAndDays() {
        const QDateTime now(QDate(2026, 3, 9), QTime(0, 0, 30));
        const struct {
            uint32_t tick, nowTick;
            const char* shown;
        } cases[] = {
            {1000, 1000, "00:00:30"},
            {1000, 6500, "00:00:24"},
            {0xFFFFFC18u, 5000, "00:00:24"},    // the tick counter wrapped meanwhile
            {0, 45000, "2026-03-08 23:59:45"},  // yesterday's entry names its day
        };
        for (const auto& c : cases) {
            QCOMPARE(Dlg::EntryClockTime(c.tick, c.nowTick, now), QString(c.shown));
        }
    }

    // The list is filled once at construction; entries logged later appear only when a level is
    // chosen, even the same one.
    void showsASnapshotUntilALevelIsChosen() {
        m_log->LogInfo("before");
        Dlg dialog(*m_log, "server1");
        CMyListCtrl* list = List(dialog);
        m_log->LogInfo("after");
        QCOMPARE(Column(*list, Dlg::kMessageColumn), QStringList({"before"}));
        ChooseLevel(dialog, LevelCombo(dialog)->currentIndex());
        QCOMPARE(Column(*list, Dlg::kMessageColumn), QStringList({"after", "before"}));
    }

    // The inner scope destroys the first dialog before the stored size is read and a second dialog
    // is built.
    void placementIsRememberedAcrossOpenings() {
        {
            Dlg dialog(*m_log, "server1");
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.resize(700, 520);
            dialog.move(140, 90);
            qobject_cast<QPushButton*>(dialog.Control(Dlg::kClose))->click();
            QVERIFY(!dialog.isVisible());
        }
        CRegistry reg;
        QCOMPARE(reg.Open(HKEY_CURRENT_USER, "%s", Dlg::kPlacementKey), long(ERROR_SUCCESS));
        uint32_t width = 0, height = 0;
        // Missing values read as 0, so a placement that was not stored fails the size comparison.
        reg.ReadDword("HorizSize", width, 0);
        reg.ReadDword("VertSize", height, 0);
        QCOMPARE(QSize(int(width), int(height)), QSize(700, 520));

        // The second dialog takes the stored size before it is shown.
        Dlg again(*m_log, "server1");
        QCOMPARE(again.size(), QSize(700, 520));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The list took its share of the larger window.
        QVERIFY(List(again)->width() > 537);
    }

    void saveAsWritesTheShownRowsTabSeparated() {
        m_log->LogError("disk full");
        // A message with tabs and quotes is written unchanged, with no quoting or escaping.
        m_log->LogInfo("tabs\tand \"quotes\" stay as they are");
        m_log->LogDebug("hidden at Info");
        AppSettings().m_nLoggingLevel = LOG_INFO;
        Dlg dialog(*m_log, "server1");
        CMyListCtrl* list = List(dialog);
        // The Debug entry is hidden at Info, leaving two rows.
        QCOMPARE(list->RowCount(), 2);

        // The expected file has a header, then the shown rows newest first, with CRLF line ends
        // and the thread column, even though it is hidden. Times come from the list because they
        // depend on the clock.
        const std::string self = std::to_string(CActivityLog::CurrentThreadId());
        const QString expected = QString::fromStdString(
            "Level\tThread\tTime\tMessage\r\n"
            "Info\t" +
            self + " [M]\t" + list->ItemText(0, Dlg::kTimeColumn).toStdString() +
            "\ttabs\tand \"quotes\" stay as they are\r\n"
            "Error\t" +
            self + " [M]\t" + list->ItemText(1, Dlg::kTimeColumn).toStdString() +
            "\tdisk full\r\n");

        // Through the button and the file dialog: the suffix is added to a bare name.
        const QString path = QString::fromStdString(*m_dir / "events.txt");
        // Filled inside the file dialog's loop and checked after the click returns.
        QString title;
        // Selects a name without a suffix; the default suffix "txt" makes the save land at
        // events.txt, the path checked below.
        WhenModal<QFileDialog>([&](QFileDialog* files) {
            title = files->windowTitle();
            QCOMPARE(files->defaultSuffix(), QStringLiteral("txt"));
            QCOMPARE(files->nameFilters(), QStringList({"Text Files (*.txt)"}));
            files->selectFile(QString::fromStdString(*m_dir / "events"));
            QMetaObject::invokeMethod(files, "accept");
        });
        // The click returns only after the modal file dialog has closed and the save has run.
        qobject_cast<QPushButton*>(dialog.Control(Dlg::kSaveAs))->click();
        QCOMPARE(title, QStringLiteral("Save Displayed List Entries"));
        QCOMPARE(QString::fromStdString(ReadFileText(path.toStdString())), expected);

        // An existing file: No keeps it, Yes replaces it.
        WriteFileText(path.toStdString(), "old");
        QString question;
        // Queued before the call, which blocks in the replace question until it is answered.
        AnswerBox(QMessageBox::No, &question);
        // Declining returns false and leaves the old contents in place.
        QVERIFY(!SaveListToFile(&dialog, *list, path));
        QCOMPARE(question, path + " already exists.\nDo you want to replace it?");
        QCOMPARE(ReadFileText(path.toStdString()), std::string("old"));
        AnswerBox(QMessageBox::Yes, &question);
        QVERIFY(SaveListToFile(&dialog, *list, path));
        QCOMPARE(QString::fromStdString(ReadFileText(path.toStdString())), expected);

        // A file that cannot be written: the replace question, then the failure.
        QString error;
        // Clicking Yes leads, within the same save call, to the failure box, so that box's Ok
        // answer is queued before Yes is clicked.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            AnswerBox(QMessageBox::Ok, &error);
            box->button(QMessageBox::Yes)->click();
        });
        // /dev/full exists, so the replace question comes first; writing to it fails for lack of
        // space, which brings up the failure box.
        QVERIFY(!SaveListToFile(&dialog, *list, "/dev/full"));
        QVERIFY(question.startsWith("/dev/full already exists."));
        QCOMPARE(error, QStringLiteral("Failed to save file."));
    }

    void readOnlyFileIsRefused() {
        m_log->LogError("disk full");
        Dlg dialog(*m_log, "server1");
        const QString path = QString::fromStdString(*m_dir / "kept.txt");
        WriteFileText(path.toStdString(), "kept");
        // Mode 0444 takes away write permission from everyone.
        QVERIFY(::chmod(path.toLocal8Bit().constData(), 0444) == 0);
        // Permission bits do not bind root, so the refusal cannot be seen then.
        if (QFileInfo(path).isWritable()) QSKIP("the file stays writable for this user (root)");
        QString error;
        // Only one box is answered, so the read-only notice is expected instead of a replace
        // question.
        AnswerBox(QMessageBox::Ok, &error);
        QVERIFY(!SaveListToFile(&dialog, *List(dialog), path));
        QCOMPARE(error, path + " is read only.");
        QCOMPARE(ReadFileText(path.toStdString()), std::string("kept"));
    }

private:
    // Held by pointer so that each test gets new ones in init and releases them in a fixed order
    // in cleanup.
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ScopedXdgHome> m_home;
    std::unique_ptr<CActivityLog> m_log;
    // The global level and grid-line settings from before the test, restored in cleanup.
    int m_savedLevel = 0;
    int m_savedGrid = 0;
};

ORVANE_UI_TEST(ActivityLogDialogTest);
#include "activity_log_dialog_test.moc"
