/*
 * Shows one host's activity log as a sortable list filtered by level of detail. The constructor
 * lays out and anchors the controls, sets up four columns (the thread column hidden) and restores
 * the saved placement. It takes the starting level from the settings, builds the list and sorts it
 * newest first. BuildList copies the log's entries, walks them newest first and skips any entry
 * more detailed than the chosen level. Each kept row gets its texts and numeric sort keys.
 * Choosing a level rebuilds the list and re-sorts it. Closing saves the placement.
 */
#include "ui/dialogs/ActivityLogDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "config/Settings.h"
#include "logging/ActivityLog.h"
#include "logging/LogLevel.h"
#include "ui/controls/ListColumns.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/SaveListAs.h"
#include "ui/icons/Icons.h"

CActivityLogDlg::CActivityLogDlg(const CActivityLog& log, const QString& hostName, QWidget* parent)
    : CMyDialog(parent), m_log(log) {
    resize(kDesignWidth, kDesignHeight);
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        if (id > 0) SetControlId(widget, id);
        return widget;
    };
    auto* group = place(new QGroupBox("Events", this), kEventsGroup, 8, 6, 561, 410);
    place(new QLabel("Level detail:", this), 0, 20, 30, 80, 22);
    m_pLevel = static_cast<QComboBox*>(place(new QComboBox(this), kLevelCombo, 102, 29, 110, 24));
    // One combo entry per level, in level order, so BuildList reads the combo index back as the
    // level and the constructor sets it from the setting.
    for (int level = LOG_ERROR; level <= LOG_DEBUG; ++level) {
        m_pLevel->addItem(LogLevelShortName(level));
    }
    m_pList = static_cast<CMyListCtrl*>(place(new CMyListCtrl(this), kList, 20, 62, 537, 342));
    auto* saveAs = static_cast<QPushButton*>(
        place(new QPushButton("Save As...", this), kSaveAs, 8, 424, 90, 27));
    auto* close =
        static_cast<QPushButton*>(place(new QPushButton("Close", this), kClose, 479, 424, 90, 27));
    // Return in the list or the combo must not close the window.
    saveAs->setAutoDefault(false);
    close->setAutoDefault(false);
    group->lower();

    InitDialog();
    SetDesignSize(kDesignWidth, kDesignHeight);
    // The list may be shorter.
    SetMinimumDesignSize(kDesignWidth, kDesignHeight - 342 + 120);
    Resize().AddControl(group, 0, 0, 100, 100);
    Resize().AddControl(m_pList, 0, 0, 100, 100);
    Resize().AddControl(saveAs, 0, 100, 0, 0);
    Resize().AddControl(close, 100, 100, 0, 0);
    Resize().Enable(true);

    SetUpListColumns(*m_pList,
                     {{"Level", 90, CMyListCtrl::COLUMN_NUMBER},
                      {"Thread", 90, CMyListCtrl::COLUMN_NUMBER},
                      {"Time", 90, CMyListCtrl::COLUMN_NUMBER},
                      {"Message", 248, CMyListCtrl::COLUMN_TEXT}},
                     ScaleX(), kMessageColumn);
    // The writer's thread number means nothing to a user; Save As keeps it for a report.
    m_pList->setColumnHidden(kThreadColumn, true);
    RestorePlacement(true, true, kPlacementKey);
    // The icons are in level order, so an entry's level serves as its image index in BuildList.
    m_pList->SetIcons(
        {LevelIcon(LOG_ERROR), LevelIcon(LOG_WARNING), LevelIcon(LOG_INFO), LevelIcon(LOG_DEBUG)});

    // An out-of-range logging level setting selects the nearest end of the combo.
    m_pLevel->setCurrentIndex(std::clamp(AppSettings().m_nLoggingLevel.load(),
                                         static_cast<int32_t>(LOG_ERROR),
                                         static_cast<int32_t>(LOG_DEBUG)));
    BuildList();
    setWindowTitle(QString("Activity Log [%1]").arg(hostName));
    // Descending time order puts the newest entry at the top.
    m_pList->SortBy(kTimeColumn, false);

    connect(m_pLevel, &QComboBox::activated, this, &CActivityLogDlg::OnLevelChosen);
    connect(saveAs, &QPushButton::clicked, this, &CActivityLogDlg::OnSaveAs);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CActivityLogDlg::BuildList() {
    const int level = m_pLevel->currentIndex();
    // Copied under the log's lock, which is not held while the list is filled.
    const std::vector<LogEntry> entries = m_log.CopyEntries();
    // The window runs on the user-interface thread, so its own thread is the one to mark.
    const uint32_t uiThread = CActivityLog::CurrentThreadId();
    const int64_t count = static_cast<int64_t>(entries.size());
    const uint32_t nowTick = CActivityLog::CurrentTick();
    const QDateTime now = QDateTime::currentDateTime();

    // Without this, the list would repaint after every row it appends.
    m_pList->setUpdatesEnabled(false);
    m_pList->DeleteAllRows();
    // Walking from the end appends the newest entry first, so row 0 is the newest shown entry.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        // A higher level is more detailed, so only entries at or below the chosen level are shown.
        if (entry->nLevel > level) continue;
        const int row = m_pList->AppendRow(LogLevelName(entry->nLevel));
        m_pList->SetItemImage(row, entry->nLevel);
        m_pList->SetSortNumber(row, kLevelColumn, entry->nLevel);
        m_pList->SetItemText(row, kThreadColumn,
                             QString::fromStdString(FormatEntryThread(entry->nThreadId, uiThread)));
        m_pList->SetSortNumber(row, kThreadColumn, entry->nThreadId);
        m_pList->SetItemText(row, kTimeColumn, EntryClockTime(entry->nTick, nowTick, now));
        // The time key counts down from the entry count as rows are appended. For example, with 5
        // entries and 3 shown, the keys are 5, 4 and 3. The keys are unique and follow age without
        // depending on ticks that can wrap.
        m_pList->SetSortNumber(row, kTimeColumn, count - row);
        const QString text = QString::fromStdString(entry->strText);
        m_pList->SetItemText(row, kMessageColumn, text);
        // The full text as the row's tip, for messages wider than their column.
        m_pList->SetItemToolTip(row, kMessageColumn, text);
    }
    m_pList->setUpdatesEnabled(true);
}

QString CActivityLogDlg::EntryClockTime(uint32_t tick, uint32_t nowTick, const QDateTime& now) {
    // Ticks wrap at 2^32 ms; the difference of two is right across a wrap.
    const QDateTime written = now.addMSecs(-static_cast<qint64>(nowTick - tick));
    // An entry written 10 seconds before a now of 00:00:05 falls on the previous day, so it is
    // shown with its date.
    return written.toString(written.date() == now.date() ? "HH:mm:ss" : "yyyy-MM-dd HH:mm:ss");
}

void CActivityLogDlg::OnLevelChosen() {
    BuildList();
    // The rebuilt rows come in build order, so re-sorting restores the user's chosen column and
    // direction.
    m_pList->SortBy(-1, m_pList->SortAscending());
}

void CActivityLogDlg::OnSaveAs() {
    SaveListAs(this, *m_pList);
}

void CActivityLogDlg::done(int result) {
    // The placement is saved before the base class closes the window, so every way of closing it
    // records its size and position.
    SavePlacement(true, true, kPlacementKey);
    CMyDialog::done(result);
}
