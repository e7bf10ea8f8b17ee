#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "ui/framework/MyDialog.h"

class CActivityLog;
class CMyListCtrl;
class QComboBox;

// The activity log window (184): a snapshot of one host's in-memory log, newest first, with
// level, clock time and text, filtered by a level of detail; the shown rows can be saved to a
// text file, which also names the writing thread (a column the window hides). The list is built
// when the window opens and again whenever a level is chosen; it does not follow new entries. Run
// it modally with exec(). User-interface thread only; the log belongs to the host and must outlive
// the window.
class CActivityLogDlg : public CMyDialog {
    Q_OBJECT

public:
    enum DialogControl : int {
        kEventsGroup = 1392,
        kLevelCombo = 1394,
        kList = 1387,
        kSaveAs = 1471,
        kClose = 1,
    };
    enum Column : int { kLevelColumn, kThreadColumn, kTimeColumn, kMessageColumn };

    CActivityLogDlg(const CActivityLog& log, const QString& hostName, QWidget* parent = nullptr);

    static constexpr int kDesignWidth = 577;
    static constexpr int kDesignHeight = 459;
    static constexpr const char* kPlacementKey =
        "Software\\Quenbury\\Orvane\\Settings\\Activity Log";

    void done(int result) override;

    // The clock time an entry written at tick was written, seen from nowTick at now: "14:03:27",
    // with its date in front when it is not now's day.
    static QString EntryClockTime(uint32_t tick, uint32_t nowTick, const QDateTime& now);

private:
    void BuildList();
    void OnLevelChosen();
    void OnSaveAs();

    const CActivityLog& m_log;
    QComboBox* m_pLevel = nullptr;
    CMyListCtrl* m_pList = nullptr;
};
