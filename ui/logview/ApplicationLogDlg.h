#pragma once

#include "ui/logview/LogViewerDlg.h"

// The Application Log window (152): the APPLOG rows of any data source, with the level
// filter and the level of each row as its icon. One window at most; Open creates it or
// brings the open one back. User-interface thread only.
class CApplicationLogDlg : public CLogViewerDlg {
    Q_OBJECT

public:
    enum Column : int { kTimeColumn, kHostColumn, kAddressColumn, kMessageColumn };

    // Shows the window (creating it the first time, restoring and activating it later) and,
    // when created, runs its opening steps. The window deletes itself when closed.
    static CApplicationLogDlg* Open(QWidget* parent);
    // The open window; null when there is none.
    static CApplicationLogDlg* Current();

    static constexpr const char* kKey = "Software\\Quenbury\\Orvane\\Settings\\Application Log";

protected:
    explicit CApplicationLogDlg(QWidget* parent);
    void SetUpColumns() override;
    int RowImage(const OdbcTextRow& row) const override;
    int64_t RowNumber(const OdbcTextRow& row, int column) const override;
    std::string OwnDataSource() const override;
    bool OwnLogEnabled() const override;
};
