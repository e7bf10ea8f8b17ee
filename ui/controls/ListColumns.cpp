/*
 * Sets up a report list's columns from a design table: each column is appended at its scaled
 * width, and then the column types and the growing column are set.
 */
#include "ui/controls/ListColumns.h"

#include <QHeaderView>

#include "config/Settings.h"
#include "ui/controls/MyListCtrl.h"

void SetUpListColumns(CMyListCtrl& list, const std::vector<ListColumn>& columns, float scale,
                      int growingColumn) {
    list.header()->setSectionsMovable(true);
    list.SetGridLines(AppSettings().m_bGridLines != 0);
    std::vector<int> types;
    for (const ListColumn& column : columns) {
        list.InsertColumn(static_cast<int>(types.size()), column.title, int(column.width * scale),
                          column.align);
        types.push_back(column.type);
    }
    // This call must come after the inserts because it records the widths as they are now. It also
    // resets every column's growth, so SetColumnGrowth must come after it.
    list.SetColumnTypes(types);
    list.SetColumnGrowth(growingColumn, 100);
}
