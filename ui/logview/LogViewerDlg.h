#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logging/LogQueries.h"
#include "platform/odbc/OdbcDataSources.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/BackgroundTask.h"
#include "ui/framework/MessageSink.h"
#include "ui/framework/MyDialog.h"
#include "ui/logview/LogQueryThread.h"

class CElidedDropDown;
class CElidedLabel;
class CMyComboBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QTimer;

// What the Application Log and Report Log windows share: a modeless window over one log
// table of any ODBC data source, with the filters (data source, day range, address pattern,
// and for the application log a level), Refresh (Cancel while a query runs), Delete...,
// Save As... and a status line saying how many rows are shown. The query runs on a thread of
// its own (CLogQueryThread) and the list grows rowset by rowset while the window stays
// usable. Closing the window during a query cancels it; the window is deleted once the
// thread has ended. User-interface thread only.
class CLogViewerDlg : public CMyDialog {
    Q_OBJECT

public:
    // The control ids both viewers share.
    enum SharedControl : int {
        kCloseButton = 1,  // the id of a dialog's OK
        kEventsGroup = 1392,
        kDisplayGroup = 1408,
        kSaveAsButton = 1471,
    };

    // What tells the two viewers apart.
    struct Kind {
        const LogTable* table;
        const char* caption;
        const char* key;  // the remembered values, a path under HKEY_CURRENT_USER
        int designWidth, designHeight;
        // Control ids; levelId 0: no level filter.
        int dataSourceId, fromId, toId, addressId, levelId, refreshId, deleteId, listId;
        const char* eventsTitle;
        const char* disabledText;    // the window's own log is off
        const char* deleteQuestion;  // %s: from, to, data source
        bool pages;                  // the list is the first page of a tab widget
        bool rememberColumns;
    };

    ~CLogViewerDlg() override;

    void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }
    // The sink of every window made from now on, for the messages of its opening steps.
    static void SetDefaultMessageSink(MessageSink sink);

    // The opening steps after the window is shown: say so and close without data sources, else
    // a Refresh when the window's own log is enabled, else the kind's disabledText.
    void Begin();
    // Starts a query with the filters shown; nothing while one runs.
    void Refresh();
    // Stops the running query at its next rowset; the rows shown so far stay.
    void CancelQuery();
    bool IsQuerying() const { return m_query.IsRunning(); }
    // Closed by the user; gone once its query or delete has ended.
    bool IsClosing() const { return m_bClosing; }
    // Asks, then deletes every row of the day range from the chosen data source.
    void DeleteRange();
    void SaveAs();

    // The rows of the last query, as the database returned them (ID and the table's columns),
    // newest first: for other views of the same rows, such as a chart.
    const std::vector<OdbcTextRow>& RowsShown() const { return m_rowsShown; }
    // Adds a page beside the list (the first page, "List") of a window with pages; returns
    // its index, -1 for a window without pages.
    int AddPage(QWidget* page, const QString& title);
    // The name of the chosen data source; empty when none.
    std::string SelectedDataSource() const;

    CElidedDropDown* DataSourceCombo() const { return m_pDataSource; }
    QDateEdit* FromPicker() const { return m_pFrom; }
    QDateEdit* ToPicker() const { return m_pTo; }
    CMyComboBox* AddressCombo() const { return m_pAddress; }
    QComboBox* LevelCombo() const { return m_pLevel; }  // null in the Report Log
    QPushButton* RefreshButton() const { return m_pRefresh; }
    QPushButton* DeleteButton() const { return m_pDelete; }
    CMyListCtrl* List() const { return m_pList; }
    CElidedLabel* StatusLabel() const { return m_pStatus; }
    QTabWidget* Pages() const { return m_pPages; }

    static QString RetrievingText() { return "Retrieving log information from database..."; }
    // What a query without rows says: that the days hold none, or, when the address or the
    // level narrows the rows, which of those filters and how to widen them. hasLevel: the
    // window has a level filter.
    static QString NoRowsText(const LogFilter& filter, bool hasLevel);

signals:
    // After every outcome of a query (rows, none, failure, cancelled); the controls are
    // enabled again and RowsShown() holds what the list shows.
    void queryFinished();

protected:
    CLogViewerDlg(const Kind& kind, QWidget* parent);
    // The one window of a kind: brings back the open one (restored and activated), else
    // makes, shows and begins a new one with make().
    static CLogViewerDlg* OpenSingle(QPointer<CLogViewerDlg>& window,
                                     const std::function<CLogViewerDlg*()>& make);
    // The derived window's columns, called once by the constructor's end.
    virtual void SetUpColumns() = 0;
    // A database row's image in the list (-1: none) and the sort key of a number column.
    virtual int RowImage(const OdbcTextRow& row) const;
    virtual int64_t RowNumber(const OdbcTextRow& row, int column) const = 0;
    // The setting that names the window's own data source and whether its log is enabled.
    virtual std::string OwnDataSource() const = 0;
    virtual bool OwnLogEnabled() const = 0;

    QMessageBox::StandardButton Message(const QString& text, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    void done(int result) override;

    // Call at the end of the derived constructor: columns, placement, the filters' values.
    void FinishSetUp();
    // The design width of the "Time" column, widened to the locale's longest date and time
    // in the list's font (with room for an icon), so that no time is cut.
    int TimeColumnWidth(int designWidth, bool icon) const;

    const Kind& m_kind;

private:
    class ShownRows;

    LogFilter CurrentFilter() const;
    void SetControlsEnabled(bool on);
    void OnStarted();
    void OnRowset(std::vector<OdbcTextRow>&& rows);
    void OnFinished(const LogStreamResult& result);
    // Shows the rows received since the last time in the list.
    void ShowPendingRows();
    void ClearRows();
    void ShowStatus();
    void SaveRemembered();

    MessageSink m_sink;
    std::vector<OdbcDataSource> m_sources;
    // Every row received, in the order received; the list shows the first RowCount() of them
    // and makes a row's texts only when it shows the row. The rest are shown a few times a
    // second, so the list lays itself out per batch of rowsets rather than per rowset.
    std::vector<OdbcTextRow> m_rowsShown;
    std::unique_ptr<ShownRows> m_pShownRows;
    QTimer* m_pShowTimer = nullptr;
    CLogQueryThread m_query{this};
    CBackgroundTask m_delete;
    bool m_bCancelled = false;
    bool m_bClosing = false;
    bool m_bDeleting = false;

    QGroupBox* m_pDisplay = nullptr;
    QGroupBox* m_pEvents = nullptr;
    CElidedDropDown* m_pDataSource = nullptr;
    QDateEdit* m_pFrom = nullptr;
    QDateEdit* m_pTo = nullptr;
    CMyComboBox* m_pAddress = nullptr;
    QComboBox* m_pLevel = nullptr;
    QPushButton* m_pRefresh = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pSaveAs = nullptr;
    QPushButton* m_pClose = nullptr;
    QTabWidget* m_pPages = nullptr;
    CMyListCtrl* m_pList = nullptr;
    CElidedLabel* m_pStatus = nullptr;
};
