#pragma once

#include "ui/logview/LogViewerDlg.h"

// The Report Log window (192): the REPORTLOG rows of any data source, each value shown in
// its unit and sorted by the stored number. The list is the first page ("List") of a tab
// widget, so other views of the same rows (RowsShown, queryFinished) can be added with
// AddPage. Column widths are remembered. One window at most; Open creates it or brings the
// open one back. User-interface thread only.
class CReportChartPanel;

class CReportLogDlg : public CLogViewerDlg {
    Q_OBJECT

public:
    static CReportLogDlg* Open(QWidget* parent);
    static CReportLogDlg* Current();
    // The "Chart" page: the rows shown, drawn over time.
    CReportChartPanel* Chart() const { return m_pChart; }

    static constexpr const char* kKey = "Software\\Quenbury\\Orvane\\Settings\\Report Log";
    // Columns 3 to 14 hold the twelve values of the row.
    static constexpr int kFirstValueColumn = 3;

protected:
    explicit CReportLogDlg(QWidget* parent);
    void SetUpColumns() override;
    int64_t RowNumber(const OdbcTextRow& row, int column) const override;
    std::string OwnDataSource() const override;
    bool OwnLogEnabled() const override;

private:
    CReportChartPanel* m_pChart = nullptr;
};
