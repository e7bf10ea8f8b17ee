#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/MachineConnector.h"
#include "session/Session.h"
#include "ssh/SshTestSupport.h"
#include "ui/app/UiResources.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/main/HostPanels.h"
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

// The first caption of the panels that is cut, or value that is cut or runs into its caption
// ("Read: cut"), empty when every one shows whole with a gap between them.
inline QString CutPanelText(const COrvaneDlg& window) {
    const std::pair<int, int> rows[] = {
        {IDC_MEMUSED_CAPTION, IDC_MEMUSED},           {IDC_MEMPAGES_CAPTION, IDC_MEMPAGES},
        {IDC_MEMPAGEFILE_CAPTION, IDC_MEMPAGEFILE},   {IDC_CPULOAD_CAPTION, IDC_CPULOAD},
        {IDC_CPUPROCESSES_CAPTION, IDC_CPUPROCESSES}, {IDC_CPUTHREADS_CAPTION, IDC_CPUTHREADS},
        {IDC_DISKREAD_CAPTION, IDC_DISKREAD},         {IDC_DISKWRITE_CAPTION, IDC_DISKWRITE},
        {IDC_DISKFREE_CAPTION, IDC_DISKFREE},         {IDC_NETRECEIVE_CAPTION, IDC_NETRECEIVE},
        {IDC_NETSEND_CAPTION, IDC_NETSEND},           {IDC_NETLINK_CAPTION, IDC_NETLINK},
        {IDC_BOOT_TIME_CAPTION, IDC_BOOT_TIME},       {IDC_UP_TIME_CAPTION, IDC_UP_TIME},
        {IDC_INSTALL_DATE_CAPTION, IDC_INSTALL_DATE}, {IDC_BIOS_DATE_CAPTION, IDC_BIOS_DATE},
    };
    for (const auto& [captionId, valueId] : rows) {
        auto* caption = qobject_cast<QLabel*>(window.Control(captionId));
        auto* value = qobject_cast<CElidedLabel*>(window.Control(valueId));
        if (!caption || !value)
            return QString("control %1 or %2 missing").arg(captionId).arg(valueId);
        const QFontMetrics metrics(caption->font());
        const int captionText = metrics.horizontalAdvance(caption->text());
        if (caption->contentsRect().width() < captionText) return caption->text() + ": cut";
        if (value->IsElided()) return caption->text() + ": its value " + value->text() + " cut";
        // Where the caption's text ends and the value's begins, in the window.
        const int captionEnd = caption->mapTo(&window, QPoint(captionText, 0)).x();
        const int valueWidth = metrics.horizontalAdvance(value->text());
        const int valueStart =
            value->alignment() & Qt::AlignRight
                ? value->mapTo(&window, QPoint(value->width() - valueWidth, 0)).x()
                : value->mapTo(&window, QPoint(0, 0)).x();
        if (!value->text().isEmpty() && valueStart < captionEnd + 4) {
            return caption->text() + ": its value " + value->text() + " touches it";
        }
    }
    return {};
}
