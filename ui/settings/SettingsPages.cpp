#include "ui/settings/SettingsPages.h"

#include "app/HostCommands.h"
#include "ui/settings/AdvancedPage.h"
#include "ui/settings/CheckBoxPages.h"
#include "ui/settings/NotificationPage.h"
#include "ui/settings/SettingsDlg.h"

void AddSettingsPages(CSettingsDlg& dialog, HostCommandPrograms& programs) {
    (void)programs;
    const int general = dialog.AddPage(
        -1, new CGeneralPage, "General",
        "General settings for the application and how the environment should behave");
    dialog.AddPage(general, new CHostsPage, "Hosts",
                   "Settings for the display and behaviour of the hosts in the host list");
    const int notification = dialog.AddPage(
        -1, new CNotificationPage, "Notification",
        "General settings for how the notifications behave when a triggered event occur");
    dialog.AddPage(notification, new CVisualPage, "Visual",
                   "Settings for how the visual notifications behave when a triggered event occur");
    dialog.AddPage(-1, new CAdvancedPage, "Advanced",
                   "Advanced settings for the application and how the environment should behave");
}
