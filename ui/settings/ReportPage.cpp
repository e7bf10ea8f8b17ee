/*
 * Adds an interval field to the shared data-source controls and fills all of them from the report
 * settings in AppSettings. OnAccept reads the interval, the disconnect time and the data source in
 * turn, and stores nothing until all three pass.
 */
#include "ui/settings/ReportPage.h"

#include <QLineEdit>
#include <climits>

#include "config/Settings.h"
#include "logging/LogTables.h"
#include "ui/controls/ElidedText.h"

CReportPage::CReportPage(ISecretStore* store, QWidget* parent)
    : CDataSourcePage(
          ReportLogTable(),
          {.disable = 1404, .odbc = 1406, .combo = 1430, .manage = 1011, .disconnect = 1418}, 112,
          store, parent) {
    auto* before = Place(new CElidedLabel(this), kIntervalLabel, 12, 78, 162, 24);
    before->SetText("Write report entry at");
    m_pInterval = DigitsEdit(kIntervalEdit, 178, 78, 60, 24);
    auto* after = Place(new CElidedLabel(this), kIntervalUnitLabel, 246, 78, 182, 24);
    after->SetText("seconds interval");
    // The interval's label, field and unit go to AddOdbcControls as one group.
    AddOdbcControls({before, m_pInterval, after});

    const CSettings& s = AppSettings();
    m_pInterval->setText(QString::number(s.m_nReportInterval));
    ShowValues(s.m_nReportType != 0, s.m_strReportDsn.Get(), s.m_nReportDisconnect);
}

bool CReportPage::OnAccept() {
    // In the order of the fields on the page.
    const std::optional<int> interval = ReadInteger(m_pInterval, 0, INT_MAX);
    if (!interval) return false;
    const std::optional<int> disconnect = ReadInteger(DisconnectEdit(), 0, INT_MAX);
    if (!disconnect) return false;
    CSettings& s = AppSettings();
    std::string dataSource;
    if (!CheckChosenDataSource(s.m_strReportDsn.Get(), dataSource)) return false;
    // Stored as 1 when a data source is chosen, 0 otherwise.
    s.m_nReportType = IsOdbcChosen() ? 1 : 0;
    s.m_strReportDsn = dataSource;
    s.m_nReportDisconnect = *disconnect;
    s.m_nReportInterval = *interval;
    return true;
}
