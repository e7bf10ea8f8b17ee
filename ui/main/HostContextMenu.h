#pragma once

#include <QMenu>
#include <functional>

class HostCommandPrograms;

// The host list's context menu (157): Connect and Disconnect act on the selection; the remote
// tools, Trace Route and the activity log act on one host and are greyed unless exactly one
// host is selected; the custom command shows when the settings turn it on. Chosen commands go
// to run(commandId). The remote tools keep their names, and their tool tips say what each one
// runs here (with the command line, when programs are given).
QMenu* BuildHostContextMenu(QWidget* parent, int selectedHosts, const std::function<void(int)>& run,
                            const HostCommandPrograms* programs = nullptr);
