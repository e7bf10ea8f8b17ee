/*
 * Maps numeric ids to fixed English texts: help texts for dialog controls, grouped by window, and
 * message texts, some of which contain printf-style placeholders. The texts sit in one constexpr
 * array sorted by id. A static_assert checks that order at compile time, and StringTableText
 * relies on it to find an id by binary search. The table is never changed at run time.
 */
#include "ui/framework/StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

// A plain aggregate, so that the table can be constexpr. Each text points to a string literal with
// static storage, so the pointers stay valid for the whole run.
struct Entry {
    int id;
    const char* text;
};

// Sorted by number.
constexpr Entry kStrings[] = {
    {103, "Are you sure you want to remove the selected hosts?"},
    // Main window.
    {1002,
     "The hosts of the session. Select a host to view its values; right-click for more "
     "commands."},
    {1004, "Click here to browse for a sound file (WAV, FLAC, Ogg or MP3)."},
    {1005, "Add a new host to the host list."},
    {1010, "Delete all report entries between the specified dates."},
    {1011,
     "Click this to open the Data Sources window, where you can add, edit, test or remove ODBC "
     "data sources."},
    {1014, "Remove the selected rule."},
    {1017, "Edit the selected rule."},
    {1018, "Edit the selected host."},
    {1020, "Add a new rule."},
    {1023, "Remove the selected hosts from the host list."},
    {1028, "Copy the triggers and notifications of another host in the host list."},
    {1035, "Choose the rules that trigger notifications for this host."},
    {1038,
     "Log on to the host with the user name and password below instead of your own "
     "login and keys."},
    {1039,
     "Check this to limit the number of notifications that will be executed if a host is "
     "continuously triggering a rule."},
    {1047, "The password used to log on to the host."},
    {1058, "The user name used to log on to the host."},
    {1068, "Play the audio notification when a rule is triggered."},
    {1073,
     "This defines the default logging level (for the 'Activity Log' and 'Application "
     "Log'). All type of events that are below the log level you set will be logged, i.e. "
     "'Error', 'Warn' and 'Info' events will be logged if the logging level is set to "
     "'Info'. The 'Debug' level should only be used when trying to solve a specific "
     "problem."},
    {1074, "Check this to disable execution of notifications within a certain time frame."},
    {1076,
     "The default priority for all threads that the application creates. This should "
     "normally be set to 'Normal'. If you lower the thread priority, other applications "
     "may get more responsive but this application may run a little slower under heavy "
     "load."},
    {1080, "Show the visual notification when a rule is triggered."},
    {1085, "Send an email notification to the recipients below when a rule is triggered."},
    {1089, "The unit of the threshold value."},
    {1090, "Reset the average values of the selected host."},
    {1092, "Trigger when the value is above or below the threshold."},
    {1095, "The unit of the duration."},
    {1098, "The value to watch."},
    {1100,
     "Set the delay in ms before tooltips are displayed. Tooltips contain instant help when "
     "mouse cursor is over a dialog control. This text is an example of a tooltip."},
    {1101,
     "The text to be spoken. This text can contain any number of tags that will be "
     "expanded once a notification is executed. For a list over all available tags please "
     "check the documentation."},
    {1102, "The processor shown in the 'CPU' field."},
    {1104, "The number of times to allow execution of notifications."},
    {1106, "The processes of the selected host."},
    {1109, "The threshold value."},
    {1112,
     "For how long the value must stay above or below the threshold before the rule is "
     "triggered."},
    {1113, "The network adapter shown in the 'Net' field."},
    {1117, "The drive shown in the 'Disk' field."},
    {1118, "Show average values since the host was connected instead of current values."},
    {1124, "The value shown for each process."},
    {1127, "The rules for the selected resource. Check a rule to trigger it on this resource."},
    {1128, "The value shown for each host in the host list."},
    {1130, "The email addresses to send notifications to, separated by semicolons."},
    {1185, "The host name or IP address of the host. Add ':port' for an SSH port other than 22."},
    {1186, "The resources of the host. Select one to view its rules."},
    {1187,
     "Automatically launch application every time you log in to your desktop. The last "
     "session will automatically be opened and the application will start minimized in "
     "the system tray. All hosts in the session will automatically be connected."},
    {1189,
     "Check this option to automatically connect all hosts in a session when you open or "
     "drag-n-drop a session file onto the main window."},
    {1194,
     "Hide the 'Processes' field located in the right part of the main window. This will "
     "decrease CPU and network bandwidth requirements."},
    {1196, "The SMTP server to be used when sending notification emails."},
    {1197, "The SMTP port to be used when sending notification emails."},
    {1200,
     "The subject for the outgoing email. This text can contain any number of tags that "
     "will be expanded once a notification is executed. For a list over all available tags "
     "please check the documentation."},
    {1201,
     "The body for the outgoing email. This text can contain any number of tags that will "
     "be expanded once a notification is executed. For a list over all available tags "
     "please check the documentation."},
    {1203,
     "Apply an alpha transparency to all windows when they are moved or clicked on. This "
     "enables you to see through the window and read text on windows that are in the "
     "background. This effect is very CPU consuming."},
    {1205,
     "Automatically check for updates every week. A message will be displayed at startup "
     "if there is a newer version available."},
    {1206,
     "If you want a click on the [X] button in the window title to exit the application. "
     "If this option is unchecked the application will minimize itself to the system "
     "tray."},
    {1207,
     "If you would like the IP address for hosts to be displayed in the host list instead "
     "of the host name."},
    {1208,
     "Display gridlines when viewing items in lists. This increases readability for lists "
     "that contain a large number of items."},
    {1209,
     "Associate files with extension ORV to application. This will enable double-clicking "
     "files of this type in order to open them."},
    {1210, "Check this to automatically connect hosts that are added to the host list."},
    {1211,
     "If a connection to a host fails you can check this option to try to reconnect until "
     "the host is connected. Some hosts can take up to 2 minutes before a connection is "
     "re-established."},
    {1213, "The WAV file to play."},
    {1223,
     "This value defines how often a report entry for the active hosts will be written to "
     "the database."},
    {1230, "Display a balloon tip in the system tray if an error occurs."},
    {1365, "Connect to the host once before it is added, to check that it can be reached."},
    {1366, "Use this host's own triggers and notifications."},
    {1367, "The host whose triggers and notifications are copied."},
    {1375,
     "Display a balloon tip with information in the system tray when a rule is "
     "triggered."},
    {1376, "Display a dialog box with information when a rule is triggered."},
    {1377, "Display an animation in the system tray when a rule is triggered."},
    {1379, "Choose this to play a WAV audio file when a rule is triggered."},
    {1380,
     "Choose this to allow the text below to be spoken by using the Text-To-Speech engine "
     "(eSpeak NG) installed on your machine."},
    {1381, "Choose this to allow a synthesized sound to be played trough the PC speaker."},
    {1382, "The number of seconds to play synthesized sound through PC speaker."},
    {1384, "Do not trigger any notifications for this host."},
    {1393, "Start time for notification disabling."},
    {1394, "Show the events of this level and the levels above it."},
    {1398, "The routers on the way to the host."},
    {1399,
     "The computers found on the network. Double-click a computer to add it to the host "
     "list."},
    {1402, "Trace the route to the host again."},
    {1404, "Disable the report log."},
    {1406, "Enable report logging to a database."},
    {1412, "Show report entries written on or after this date."},
    {1414, "Show report entries written on or before this date."},
    {1418,
     "This value defines for how long time log entries will be queued in memory if the "
     "database connection is interrupted. If the connection cannot be restored during this "
     "time a warning dialog is displayed."},
    {1424,
     "Show only entries of hosts whose IP address matches this pattern, e.g. "
     "192.168.*.*."},
    {1425, "Disable the application log."},
    {1426, "Enable logging of events to a database."},
    {1427,
     "These are the available data sources that are currently in your system. Select the "
     "data source that you want to connect to."},
    {1428,
     "Click this to open the Data Sources window, where you can add, edit, test or remove ODBC "
     "data sources."},
    {1429,
     "This value defines for how long time log entries will be queued in memory if the "
     "database connection is interrupted. If the connection cannot be restored during this "
     "time a warning dialog is displayed."},
    {1430,
     "These are the available data sources that are currently in your system. Select the "
     "data source that you want to connect to."},
    {1431,
     "The interval between host queries. The default value is 1 second. If you are "
     "monitoring a lot of hosts, you may increase this value to reduce network bandwidth "
     "requirements."},
    {1432, "The text for the custom command to be displayed in the context menu."},
    {1433,
     "If this is checked the network will be automatically scanned for new "
     "domains/workgroups/hosts. This will speed up the scan performed in the 'Find "
     "Computers' window available under the 'Network' main menu option."},
    {1434,
     "If this option is checked minor errors that may occur while a host is queried will "
     "be ignored. These errors might be temporarily invalid data for a certain resource but "
     "are not considered serious. If it is unchecked the host will be disconnected once "
     "any kind of error occurs."},
    {1435,
     "This will add a menu option to the host list context menu (displayed when "
     "right-clicking in the host list). This menu option allows you to execute any custom "
     "command for the specified host."},
    {1436,
     "The command to run. This command can contain any number of tags that will be "
     "expanded once the command is executed. For a list over all available tags please "
     "check the documentation."},
    {1441, "Show log entries written on or after this date."},
    {1442, "Show log entries written on or before this date."},
    {1443,
     "Show only entries of hosts whose IP address matches this pattern, e.g. "
     "192.168.*.*."},
    {1444, "Show the events of this level and the levels above it."},
    {1446, "Read the log entries from the data source again."},
    {1447, "Delete all log entries between the specified dates."},
    {1449, "Read the report entries from the data source again."},
    {1471, "Save the entries in the list to a tab-separated text file."},
    // Settings, Audio and Email pages.
    {1480, "Play the sound file now, to hear the choice before saving it."},
    {1481, "Play the alert tones now for the number of seconds entered."},
    {1482,
     "Speak the text now, its tags filled with the values of a sample event on this "
     "computer."},
    {1483,
     "Send a test email to an address you enter, through the SMTP server and port above, "
     "with the subject and body filled with the values of a sample event."},
    // Host Commands page.
    {1495,
     "Run this command line now, as it stands in its field, for a host you type in. Its "
     "failure is reported as the host list would report it."},
    {1496,
     "Put the default program of every command back in its field. Nothing is stored before "
     "OK."},
    // Messages.
    {kMsgProductName, "Orvane"},
    {57345, "Connecting to host..."},
    {57352, "%s is read only."},
    {57353, "%s already exists.\nDo you want to replace it?"},
    {57354, "Failed to save file."},
    {57355, "Failed to open file."},
    {57357, "Do you want files of type .ORV to be assigned to Orvane (recommended)?"},
    {57364, "Connection to host '%s' failed."},
    {57365, "Connection Failed"},
    {57369, "Failed to execute '%s' for remote desktop connection."},
    {57370, "Failed to view remote event log for host '%s'."},
    {57372, "Address Resolve Failed"},
    {57373, "Failed to resolve address for host '%s'."},
    {57374, "Failed To Connect"},
    {57375, "Failed to connect to host '%s'."},
    {57376, "Failed to open remote computer management for host '%s'."},
    {57377, "Failed to open remote service management for host '%s'."},
    {57378, "Failed to open remote shared folder management for host '%s'."},
    {57380, "Click 'Add' below to add hosts."},
    {57381, "Retrieving information..."},
    {kMsgFindingComputers, "Finding computers on the network..."},
    {57384,
     "Failed to create table in database. Make sure your ODBC driver is SQL-92 "
     "compliant."},
    {57385, "Data source '%s' is connected to a read-only database."},
    {57386, "Failed to open data source '%s' during the last %d seconds."},
    {57388, "Data source '%s' does not contain an application log."},
    {57389, "Failed to connect to data source '%s'. Please check your settings."},
    {57390,
     "The application log is disabled. You can only view data sources being logged to by "
     "other machines."},
    {57391,
     "This will delete all entries between %s and %s from the application log in data "
     "source '%s'.\nAre you sure you want to do this?"},
    {57393, "There are no log entries between the specified dates."},
    {57394, "Monitoring %d of %d hosts"},
    {57395,
     "The report log is disabled. You can only view data sources being logged to by other "
     "machines."},
    {57396, "Data source '%s' does not contain a report log."},
    {57397,
     "This will delete all entries between %s and %s from the report log in data source "
     "'%s'.\nAre you sure you want to do this?"},
    {57398,
     "Failed to create index for table in database. Make sure your ODBC driver is SQL-92 "
     "compliant."},
    {57399,
     "You have chosen debug level as your default logging level.\nThis means that a lot "
     "of data will be written to your application log.\nThis level should only be used "
     "when trying to solve a specific problem.\n\nAre you sure you want to continue?"},
    {57400, "Failed to execute custom command '%s'."},
    {kMsgResolvingAddress, "Resolving IP address for host..."},
    {kMsgResolveFailed, "Failed to resolve IP address for host '%s'."},
    {57404,
     "The interval time for disabling notifications is invalid. The from and to times "
     "cannot be equal."},
    {kMsgNoWavFile, "You must supply a WAV file for audio notification."},
    {57411, "Retrying in %d seconds."},
    {57412,
     "There are no ODBC data sources setup on this system.\nSee the settings for more "
     "information."},
    {kMsgRetrievingVersion, "Retrieving version information..."},
    {kMsgOpenBrowser, "This will open your default web browser. Do you want to continue?"},
    {kMsgNeedInternet, "You need to be connected to the internet for this to work."},
    {kMsgVersionAvailable, "Version %s is available for download. Do you want more information?"},
    {kMsgDomainBeingSearched, "This domain is currently being searched and cannot be added."},
};

// A build fails if an entry is inserted out of order, including entries named by kMsg constants,
// whose values must fall at their place in the sequence. The comparison is strict, so two equal
// ids next to each other would still pass. std::is_sorted used in a constant expression needs
// C++20.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

}  // namespace

// Returns the text for an id, or an empty QString for an id that is not in the table. Placeholders
// such as %s and %d come back unfilled, for the caller to fill.
QString StringTableText(int id) {
    // Binary search over the sorted table, which finds the first entry whose id is not below the
    // one asked for. For 1003 it stops at 1004, for 103 at the first entry, and for an id above
    // all others at the end.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const Entry& entry, int value) { return entry.id < value; });
    // The end of the table and a different id both mean there is no entry, as in the 1003 example.
    // With duplicate ids the first of them would be returned.
    if (it == std::end(kStrings) || it->id != id) return {};
    // The literals are read as UTF-8, and each call builds a new QString.
    return QString::fromUtf8(it->text);
}
