/*
 * Builds the Settings tree from three top-level pages (General, Notification and Advanced), each
 * followed by its children, which use the top page's returned index as parent. Tree order is the
 * order of the AddPage calls, so OK asks General, Hosts, Logging, Report, Notification, Audio,
 * Visual, Email, Advanced and then Host Commands. The Logging and Report pages get the secret
 * store, and Host Commands gets the program list.
 */
#include "ui/settings/SettingsPages.h"

#include "app/HostCommands.h"
#include "ui/settings/AdvancedPage.h"
#include "ui/settings/AudioPage.h"
#include "ui/settings/CheckBoxPages.h"
#include "ui/settings/EmailPage.h"
#include "ui/settings/HostCommandsPage.h"
#include "ui/settings/LoggingPage.h"
#include "ui/settings/NotificationPage.h"
#include "ui/settings/ReportPage.h"
#include "ui/settings/SettingsDlg.h"

void AddSettingsPages(CSettingsDlg& dialog, HostCommandPrograms& programs, ISecretStore* secrets) {
    // General is the first page added, so the dialog shows it when it opens.
    const int general = dialog.AddPage(
        -1, new CGeneralPage, "General",
        "General settings for the application and how the environment should behave");
    dialog.AddPage(general, new CHostsPage, "Hosts",
                   "Settings for the display and behaviour of the hosts in the host list");
    // With General as parent, the banner shows this page's path name as "General - Logging".
    dialog.AddPage(general, new CLoggingPage(secrets), "Logging",
                   "Settings for automatic logging of events to an ODBC data source");
    dialog.AddPage(general, new CReportPage(secrets), "Report",
                   "Settings for automatic report generation to an ODBC data source");
    const int notification = dialog.AddPage(
        -1, new CNotificationPage, "Notification",
        "General settings for how the notifications behave when a triggered event occurs");
    dialog.AddPage(notification, new CAudioPage, "Audio",
                   "Settings for how the audio notifications behave when a triggered event occurs");
    dialog.AddPage(
        notification, new CVisualPage, "Visual",
        "Settings for how the visual notifications behave when a triggered event occurs");
    dialog.AddPage(notification, new CEmailPage, "Email",
                   "Settings for how the email notifications behave when a triggered event occurs");
    const int advanced = dialog.AddPage(
        -1, new CAdvancedPage, "Advanced",
        "Advanced settings for the application and how the environment should behave");
    // Its path name joins its ancestors' names: "Advanced - Host Commands".
    dialog.AddPage(advanced, new CHostCommandsPage(programs), "Host Commands",
                   "The programs that the host list's context menu starts for the selected host");
}
