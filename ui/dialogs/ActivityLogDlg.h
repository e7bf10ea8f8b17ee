#pragma once

#include <QString>

#include "ui/framework/MyDialog.h"

class CActivityLog;
class CMyListCtrl;
class QComboBox;

// The activity log window (184): a snapshot of one host's in-memory log, newest first, with
// level, writing thread, time since the log's creation and text, filtered by a level of
// detail; the shown rows can be saved to a text file. The list is built when the window opens
// and again whenever a level is chosen; it does not follow new entries. Run it modally with
// exec(). User-interface thread only; the log belongs to the host and must outlive the window.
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

private:
    void BuildList();
    void OnLevelChosen();
    void OnSaveAs();

    const CActivityLog& m_log;
    QComboBox* m_pLevel = nullptr;
    CMyListCtrl* m_pList = nullptr;
};
