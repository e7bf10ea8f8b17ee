/*
 * Builds the host list's right-click menu from the host command table. Each entry is enabled from
 * the selection counts, and every chosen action calls run with that entry's command number. The
 * menu deletes itself once closed. The custom command is added at the end, and only when the
 * settings turn it on.
 */
#include "ui/main/HostContextMenu.h"

#include "app/HostCommands.h"
#include "config/Settings.h"
#include "ui/framework/CommandIds.h"

namespace {

// The tip is the command's description. When a template is known, a second line shows the command
// line it runs. An empty template, as when no programs are given, leaves only the description.
QString ToolTip(const HostCommandInfo& command, const std::string& templ) {
    QString tip = QString::fromUtf8(command.description);
    if (!templ.empty()) tip += QStringLiteral("\nRuns: ") + QString::fromStdString(templ);
    return tip;
}

}  // namespace

QMenu* BuildHostContextMenu(QWidget* parent, HostSelection selection,
                            const std::function<void(int)>& run,
                            const HostCommandPrograms* programs) {
    auto* menu = new QMenu(parent);
    // The caller has nothing to free: closing the menu deletes it together with its actions and
    // their connections.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    auto add = [&](const QString& text, int id, bool enabled) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        action->setEnabled(enabled);
        // run is copied into the lambda because the lambda outlives this call; using the menu as
        // the context ends the connection with the menu.
        QObject::connect(action, &QAction::triggered, menu, [run, id] { run(id); });
        return action;
    };
    // With 3 hosts selected and 1 connected, Connect and Disconnect are both enabled, but every
    // single-host entry is greyed because one is false.
    const bool one = selection.hosts == 1;
    add("Connect", ID_CONNECT, selection.connected < selection.hosts);
    add("Disconnect", ID_DISCONNECT, selection.connected > 0);
    menu->addSeparator();
    for (const HostCommandInfo& command : HostCommandTable()) {
        // Custom is skipped here because its name and command line come from the settings and are
        // added below.
        if (command.kind == HostCommandKind::Custom) continue;
        add(command.menuText, command.commandId, one)
            ->setToolTip(ToolTip(command, programs ? programs->Template(command.kind) : ""));
        if (command.kind == HostCommandKind::RemoteDesktop ||
            command.kind == HostCommandKind::Services) {
            menu->addSeparator();
        }
    }
    add("Trace Route...", ID_TRACE_ROUTE, one);
    add("Activity Log...", ID_ACTIVITY_LOG, one);
    if (AppSettings().m_bCustomHostCmd) {
        const HostCommandInfo& custom = HostCommandFor(HostCommandKind::Custom);
        menu->addSeparator();
        add(QString::fromStdString(AppSettings().GetCustomHostCmdName()), custom.commandId, one)
            ->setToolTip(ToolTip(custom, AppSettings().GetCustomHostCmdRun()));
    }
    return menu;
}
