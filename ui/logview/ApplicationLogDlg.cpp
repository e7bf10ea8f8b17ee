/*
 * Specializes the shared log viewer for the application log. kKind supplies the caption, control
 * ids, texts and design size. The overrides supply the columns, the level icon of each row, the
 * sort number for Time, and the program's own data source and logging switch. g_window is a
 * QPointer, so it reads null once the window is deleted. Open goes through OpenSingle, which
 * either reuses that window or makes a new one and begins its first query.
 */
#include "ui/logview/ApplicationLogDlg.h"

#include <QStyle>
#include <algorithm>
#include <cstdlib>

#include "app/LogViews.h"
#include "config/Settings.h"
#include "logging/LogLevel.h"
#include "ui/icons/Icons.h"

namespace {

// levelId above 0 makes the base window add the Level detail row. pages false gives a plain list
// without tabs. With rememberColumns false, SetUpColumns works the widths out afresh on each
// opening instead of loading them from the key.
const CLogViewerDlg::Kind kKind{
    .table = &AppLogTable(),
    .caption = "Application Log",
    .key = CApplicationLogDlg::kKey,
    .designWidth = 693,
    .designHeight = 543,
    .dataSourceId = 1427,
    .fromId = 1441,
    .toId = 1442,
    .addressId = 1443,
    .levelId = 1444,
    .refreshId = 1446,
    .deleteId = 1447,
    .listId = 1445,
    .eventsTitle = "Events",
    .disabledText =
        "The application log is disabled. You can only view data sources being "
        "logged to by other machines.",
    .deleteQuestion =
        "This will delete all entries between %s and %s from the application log "
        "in data source '%s'.\nAre you sure you want to do this?",
    .pages = false,
    .rememberColumns = false,
};

QPointer<CLogViewerDlg> g_window;

}  // namespace

// The cast holds because g_window only ever receives windows made by the lambda here.
CApplicationLogDlg* CApplicationLogDlg::Open(QWidget* parent) {
    return static_cast<CApplicationLogDlg*>(
        OpenSingle(g_window, [parent] { return new CApplicationLogDlg(parent); }));
}

// A closing window still exists until its query or delete ends, but it is reported as none.
CApplicationLogDlg* CApplicationLogDlg::Current() {
    return g_window && !g_window->IsClosing() ? static_cast<CApplicationLogDlg*>(g_window.data())
                                              : nullptr;
}

CApplicationLogDlg::CApplicationLogDlg(QWidget* parent) : CLogViewerDlg(kKind, parent) {
    // Called here rather than in the base constructor: the object is now a CApplicationLogDlg, so
    // the virtual SetUpColumns and OwnDataSource it calls resolve to this class.
    FinishSetUp();
}

void CApplicationLogDlg::SetUpColumns() {
    CMyListCtrl& list = *List();
    const std::vector<std::string> titles = LogColumnTitles(AppLogTable());
    // These are design widths, scaled by ScaleX. Time instead gets at least the width its widest
    // locale text needs, with room for the level icon.
    const int widths[] = {175, 118, 118, 220};
    // "Message" takes what the others leave of the list's width, so nothing scrolls sideways.
    int left = list.width() - 2 * list.frameWidth() -
               list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    for (int c = 0; c < 4; ++c) {
        int width = c == kTimeColumn ? TimeColumnWidth(widths[c], true)
                                     : static_cast<int>(widths[c] * ScaleX());
        // Message takes the width left over, but never less than half its own scaled width. For
        // example, with 620 pixels inside the frame and scroll bar and Time needing only 175, left
        // is 620 - 175 - 118 - 118 = 209, so Message gets max(110, 209) = 209.
        if (c == kMessageColumn) width = std::max(width / 2, left);
        left -= width;
        list.InsertColumn(c, QString::fromStdString(titles[c]), width);
    }
    list.SetColumnTypes({CMyListCtrl::COLUMN_NUMBER, CMyListCtrl::COLUMN_TEXT,
                         CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_TEXT});
    list.SetColumnGrowth(kMessageColumn, 100);
    list.SetLastColumnFills(true);
    list.SetIcons(
        {LevelIcon(LOG_ERROR), LevelIcon(LOG_WARNING), LevelIcon(LOG_INFO), LevelIcon(LOG_DEBUG)});
}

int CApplicationLogDlg::RowImage(const OdbcTextRow& row) const {
    // TYPE is the level, and the level the image index.
    const bool typed = row.size() > 4 && row[4];
    // Without a fifth field, or with a null one, the row has no image (-1). Otherwise the value is
    // clamped to -1..LOG_DEBUG, so a larger TYPE shows the debug icon and a negative one none.
    // atoi gives 0 for text that is not a number, which picks the first icon, the one set for
    // LOG_ERROR.
    return typed ? std::clamp(std::atoi(row[4]->c_str()), -1, int(LOG_DEBUG)) : -1;
}

int64_t CApplicationLogDlg::RowNumber(const OdbcTextRow& row, int column) const {
    // Time sorts by ID, the order the rows were written in.
    return column == kTimeColumn ? LogRowId(row) : 0;
}

std::string CApplicationLogDlg::OwnDataSource() const {
    return AppSettings().m_strLoggingDsn.Get();
}

bool CApplicationLogDlg::OwnLogEnabled() const {
    // Any logging type other than 0 counts as enabled. When this is false, Begin shows
    // disabledText instead of querying.
    return AppSettings().m_nLoggingType != 0;
}
