/*
 * Defines the Report Log window on top of the shared log viewer by supplying its Kind (table,
 * control ids, texts, a tabbed layout and remembered columns) and the hooks the base calls. Open
 * and Current keep one window through a guarded pointer that clears itself when the window is
 * deleted. The constructor finishes the base setup and then adds a Chart page. Every queryFinished
 * hands RowsShown() to that chart, so the chart and the list always show the same rows.
 */
#include "ui/logview/ReportLogDlg.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

#include "app/LogViews.h"
#include "config/Settings.h"
#include "ui/charts/ReportChartPanel.h"

namespace {

// The base class keeps only a reference to its Kind (m_kind), so this object must outlive every
// window. levelId 0 gives no level filter, and pages true makes AddPage work.
const CLogViewerDlg::Kind kKind{
    .table = &ReportLogTable(),
    .caption = "Report Log",
    .key = CReportLogDlg::kKey,
    .designWidth = 840,
    .designHeight = 543,
    .dataSourceId = 1430,
    .fromId = 1412,
    .toId = 1414,
    .addressId = 1424,
    .levelId = 0,
    .refreshId = 1449,
    .deleteId = 1010,
    .listId = 1448,
    .eventsTitle = "Reports",
    .disabledText =
        "The report log is disabled. You can only view data sources being logged "
        "to by other machines.",
    .deleteQuestion =
        "This will delete all entries between %s and %s from the report log in "
        "data source '%s'.\nAre you sure you want to do this?",
    .pages = true,
    .rememberColumns = true,
};

// Together with kFirstValueColumn = 3, the values fill list columns 3 to 14.
constexpr int kValueColumns = 12;

// QPointer becomes null once the window is deleted, so a later Open makes a new window.
QPointer<CLogViewerDlg> g_window;

}  // namespace

CReportLogDlg* CReportLogDlg::Open(QWidget* parent) {
    // The cast holds because g_window is only handed to OpenSingle here, with a maker of
    // CReportLogDlg.
    return static_cast<CReportLogDlg*>(
        OpenSingle(g_window, [parent] { return new CReportLogDlg(parent); }));
}

CReportLogDlg* CReportLogDlg::Current() {
    // A closing window stays alive until its query or delete ends, so it counts as no window here.
    return g_window && !g_window->IsClosing() ? static_cast<CReportLogDlg*>(g_window.data())
                                              : nullptr;
}

CReportLogDlg::CReportLogDlg(QWidget* parent) : CLogViewerDlg(kKind, parent) {
    // FinishSetUp calls the virtual SetUpColumns. That override is only reachable once the derived
    // object exists, so the call must come here and not from the base constructor.
    FinishSetUp();
    // The same rows over time, one line per host.
    m_pChart = new CReportChartPanel;
    AddPage(m_pChart, "Chart");
    // Using m_pChart as the context object drops the connection if the chart goes away first.
    connect(this, &CLogViewerDlg::queryFinished, m_pChart,
            [this] { m_pChart->SetRows(RowsShown()); });
}

void CReportLogDlg::SetUpColumns() {
    CMyListCtrl& list = *List();
    const std::vector<std::string> titles = LogColumnTitles(ReportLogTable());
    // These are the types of Time (a number column, sorted by row ID) and of the two text columns;
    // each value column adds another number type in the loop.
    std::vector<int> types{CMyListCtrl::COLUMN_NUMBER, CMyListCtrl::COLUMN_TEXT,
                           CMyListCtrl::COLUMN_TEXT};
    for (int c = 0; c < static_cast<int>(titles.size()); ++c) {
        const QString title = QString::fromStdString(titles[c]);
        // A value column shows its whole title ("CPU Processes"), sort arrow included.
        const int titleWidth = list.header()->fontMetrics().horizontalAdvance(title) +
                               4 * list.style()->pixelMetric(QStyle::PM_HeaderMargin) + 12;
        const int width = c == 0 ? TimeColumnWidth(150, false)
                                 : std::max(static_cast<int>(98 * ScaleX()), titleWidth);
        list.InsertColumn(c, title, width,
                          c >= kFirstValueColumn ? Qt::AlignRight : Qt::AlignLeft);
        if (c >= kFirstValueColumn) types.push_back(CMyListCtrl::COLUMN_NUMBER);
    }
    list.SetColumnTypes(types);
    list.SetColumnGrowth(1, 8);
    list.SetColumnGrowth(2, 8);
    for (int c = kFirstValueColumn; c < kFirstValueColumn + kValueColumns; ++c) {
        list.SetColumnGrowth(c, 7);
    }
}

int64_t CReportLogDlg::RowNumber(const OdbcTextRow& row, int column) const {
    // The Time column sorts by row ID rather than by its date text.
    if (column == 0) return LogRowId(row);
    // A value column sorts by the stored number, not by its text in units.
    const int value = column - kFirstValueColumn;
    if (value < 0 || value >= kValueColumns) return 0;
    // Value v is stored at row index 4 + v. For example, list column 5 gives v = 2 and reads
    // row[6]. A missing or null cell, or a column outside 3 to 14, sorts as 0.
    const std::size_t stored = 4 + static_cast<std::size_t>(value);
    return stored < row.size() && row[stored] ? std::strtoll(row[stored]->c_str(), nullptr, 10) : 0;
}

std::string CReportLogDlg::OwnDataSource() const {
    return AppSettings().m_strReportDsn.Get();
}

bool CReportLogDlg::OwnLogEnabled() const {
    // A report type of 0 means the window's own report log is off.
    return AppSettings().m_nReportType != 0;
}
