/*
 * Loads the logging choice, data source name and disconnect time from AppSettings into the shared
 * data-source controls. OnAccept writes them back only once the disconnect field and the chosen
 * data source both pass.
 */
#include "ui/settings/LoggingPage.h"

#include <QLineEdit>
#include <climits>

#include "config/Settings.h"
#include "logging/LogTables.h"

CLoggingPage::CLoggingPage(ISecretStore* store, QWidget* parent)
    : CDataSourcePage(
          AppLogTable(),
          {.disable = 1425, .odbc = 1426, .combo = 1427, .manage = 1428, .disconnect = 1429}, 76,
          store, parent) {
    const CSettings& s = AppSettings();
    ShowValues(s.m_nLoggingType != 0, s.m_strLoggingDsn.Get(), s.m_nLoggingDisconnect);
}

bool CLoggingPage::OnAccept() {
    const std::optional<int> disconnect = ReadInteger(DisconnectEdit(), 0, INT_MAX);
    if (!disconnect) return false;
    CSettings& s = AppSettings();
    std::string dataSource;
    if (!CheckChosenDataSource(s.m_strLoggingDsn.Get(), dataSource)) return false;
    // Stored as 1 when a data source is chosen, 0 otherwise.
    s.m_nLoggingType = IsOdbcChosen() ? 1 : 0;
    s.m_strLoggingDsn = dataSource;
    s.m_nLoggingDisconnect = *disconnect;
    return true;
}
