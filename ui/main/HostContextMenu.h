#pragma once

#include <QMenu>
#include <functional>

class HostCommandPrograms;

// The selected hosts, and how many of them are connected (or connecting, or retrying).
struct HostSelection {
    int hosts = 0;
    int connected = 0;
};

// The host list's context menu (157): Connect acts on the selected hosts that are not
// connected and Disconnect on those that are, each greyed when there are none; the remote
// tools, Trace Route and the activity log act on one host and are greyed unless exactly one
// host is selected; the custom command shows when the settings turn it on. Chosen commands go
// to run(commandId). The remote tools keep their names, and their tool tips say what each one
// runs here (with the command line, when programs are given).
QMenu* BuildHostContextMenu(QWidget* parent, HostSelection selection,
                            const std::function<void(int)>& run,
                            const HostCommandPrograms* programs = nullptr);
