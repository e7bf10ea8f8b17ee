#include "ui/app/DesktopApp.h"

#include <QApplication>
#include <QMessageBox>
#include <optional>
#include <string>

#include "app/AppRuntime.h"
#include "app/VersionUpgrade.h"
#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "logging/ActivityLog.h"
#include "nettools/NetworkScanner.h"
#include "ui/app/InstanceChecker.h"
#include "ui/app/UiResources.h"
#include "ui/main/OrvaneDlg.h"

namespace {

// The checks a machine must pass before anything else happens; false after telling why.
bool EnvironmentUsable() {
    const std::optional<std::string> problem = AppRuntime::MachineProblem();
    if (!problem) return true;
    QMessageBox::critical(nullptr, kProductName,
                          QString("Failed to read the performance data of this machine (%1). "
                                  "It is required to run this software.")
                              .arg(QString::fromStdString(*problem)));
    return false;
}

}  // namespace

int RunDesktop(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kProductName);
    // The main window may live in the tray with no window shown.
    QApplication::setQuitOnLastWindowClosed(false);
    InitUiResources();
    // Log entries written by this thread are marked as the user's own.
    SetUiThreadId(CActivityLog::CurrentThreadId());
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    if (!EnvironmentUsable()) return 1;

    CInstanceChecker instance;
    instance.LockStartup();
    if (instance.FindRunningInstance()) {
        std::optional<QString> argument;
        if (!arguments.isEmpty()) argument = arguments.front();
        instance.HandOverToRunningInstance(argument);
        return 0;
    }

    CheckVersionUpgrade([] {
        return QMessageBox::question(
                   nullptr, kProductName,
                   "Do you want files of type .ORV to be assigned to Orvane (recommended)?") !=
               QMessageBox::No;
    });
    // Settings, session, secret stores and logs, kept until the process ends.
    static AppRuntime runtime;
    // The background network scan, so the Find Computers window opens on a complete list.
    if (AppSettings().m_bScanNetworkHosts != 0) NetworkScanner().Start();

    int status = 0;
    {
        COrvaneDlg window(runtime.Session(), runtime.Snapshot(), &runtime.Logs());
        // Exactly one argument is honoured; "/i" starts in the tray.
        QString argument = arguments.size() == 1 ? arguments.front() : QString();
        if (argument.compare("/i", Qt::CaseInsensitive) != 0) window.show();
        window.HandleCommandLine(argument);
        if (AppSettings().m_bCheckUpdates) window.StartWeeklyUpdateCheck();
        instance.PublishWindow([&window](std::optional<QString> handed) {
            window.OpenHandedOver(handed.value_or(QString()));
        });
        status = QApplication::exec();
    }
    NetworkScanner().Stop();
    runtime.Shutdown(false);
    return status;
}
