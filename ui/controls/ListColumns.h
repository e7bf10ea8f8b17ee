#pragma once

#include <Qt>
#include <vector>

class CMyListCtrl;

// One column of a report list at the window's design size; a window lists them in the order of
// its column enum.
struct ListColumn {
    const char* title;
    int width;  // design pixels, scaled with the window
    int type;   // CMyListCtrl::COLUMN_TEXT or COLUMN_NUMBER
    Qt::Alignment align = Qt::AlignLeft;
};

// The columns of a tool window's report list, in order: movable, grid lines as the settings
// say, widths scaled by scale, and growingColumn taking all of a later change of the list's
// width.
void SetUpListColumns(CMyListCtrl& list, const std::vector<ListColumn>& columns, float scale,
                      int growingColumn);
