#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/MachineConnector.h"
#include "session/Session.h"
#include "ssh/SshTestSupport.h"
#include "ui/app/UiResources.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/main/OrvaneDlg.h"

// The session a main window test watches, in a throw-away home: this machine and a host of the
// test sshd, sampled every second. False, with error set, when the sshd's state cannot be read.
inline bool StartWatchedSession(TestSshd& sshd, std::unique_ptr<TestHome>& home, CSession& session,
                                std::string& error) {
    InitUiResources();
    if (!sshd.Load(error)) return false;
    home = std::make_unique<TestHome>();
    CSettings& settings = AppSettings();
    settings.m_nQueryInterval = 1;
    settings.m_bIgnoreMinorErrors = 1;
    SetUnknownHostKeyPolicy(UnknownHostKeyPolicy::AcceptAndRemember);
    session.AddHost("localhost", "", "", false, false);
    session.AddHost(sshd.HostPort(sshd.port), sshd.user, sshd.password, true, false);
    return true;
}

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
