// The main window's Settings command (the dialog, then the changes a new value alone does not
// make) and its Data Sources command.
#include "config/Settings.h"
#include "session/Session.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/DataSourcesDlg.h"
#include "ui/framework/SeeThrough.h"
#include "ui/main/OrvaneDlg.h"
#include "ui/main/ProcessListPanel.h"
#include "ui/settings/SettingsDlg.h"
#include "ui/settings/SettingsPages.h"

void COrvaneDlg::OnSettings() {
    const bool disableProcesses = AppSettings().m_bDisableProcesses != 0;
    const bool reconnectFail = AppSettings().m_bReconnectFail != 0;
    CSettingsDlg dialog(this);
    AddSettingsPages(dialog, m_commandPrograms, m_session.GetSecretStore());
    if (dialog.exec() != QDialog::Accepted) return;
    ApplySettings(disableProcesses, reconnectFail);
}

void COrvaneDlg::OnDataSources() {
    // A data source stays while a log writes to it, as the stored settings say.
    CDataSourcesDlg dialog(LogsUsingDataSource, m_session.GetSecretStore(), this);
    dialog.exec();
}

void COrvaneDlg::ApplySettings(bool disableProcessesBefore, bool reconnectFailBefore) {
    CSettings& s = AppSettings();
    s.Save();
    m_commandPrograms.Save();

    // The tool tip delay is read by every tip as it shows.
    if (s.m_bWindowAlpha) {
        CSeeThrough::AlphaOn(this);
    } else {
        CSeeThrough::AlphaOff(this);
    }
    m_pHostList->SetGridLines(s.m_bGridLines != 0);
    m_pProcesses->SetGridLines(s.m_bGridLines != 0);

    m_session.ApplyHostSettings((s.m_bReconnectFail != 0) != reconnectFailBefore);
    ApplyNetworkScan();
    const bool disableProcesses = s.m_bDisableProcesses != 0;
    if (disableProcesses != disableProcessesBefore) SetProcessesPanel(!disableProcesses);
    RefreshHostNames();
}
