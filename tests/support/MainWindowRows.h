#pragma once

#include <vector>

#include "ui/controls/MyListCtrl.h"
#include "ui/main/OrvaneDlg.h"

// The host list's row of the session's host at hostIndex, or -1.
inline int HostRow(const COrvaneDlg& window, int hostIndex) {
    CMyListCtrl* list = window.HostList();
    for (int row = 0; row < list->RowCount(); ++row) {
        if (list->GetRowKey(row) == hostIndex) return row;
    }
    return -1;
}

// Selects exactly the session's hosts at hosts, as clicks in the list would.
inline void SelectHosts(COrvaneDlg& window, const std::vector<int>& hosts) {
    CMyListCtrl* list = window.HostList();
    list->clearSelection();
    for (int host : hosts) list->SelectRow(HostRow(window, host), false);
    window.ApplySelection();
}
