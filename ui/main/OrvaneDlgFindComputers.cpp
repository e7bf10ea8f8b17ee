// The main window's Network > Find Computers: the window and the background scan it shares.
#include "config/Settings.h"
#include "nettools/NetworkScanner.h"
#include "ui/dialogs/FindComputersDlg.h"
#include "ui/main/OrvaneDlg.h"

void COrvaneDlg::ShowFindComputers() {
    if (!m_pFindComputers) {
        m_pFindComputers = new CFindComputersDlg(
            NetworkScanner(),
            [this](const QString& hostName, QWidget* parent) { return AddHost(hostName, parent); },
            this);
        m_pFindComputers->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_pFindComputers, &QDialog::finished, m_pFindComputers, &QObject::deleteLater);
    }
    m_pFindComputers->show();
    m_pFindComputers->raise();
    m_pFindComputers->activateWindow();
}

void COrvaneDlg::ApplyNetworkScan() {
    if (AppSettings().m_bScanNetworkHosts != 0) {
        NetworkScanner().Start();
    } else if (!m_pFindComputers) {
        // An open window keeps its scan until it closes.
        NetworkScanner().Stop();
    }
}

CFindComputersDlg* COrvaneDlg::FindComputersWindow() const {
    return m_pFindComputers;
}
