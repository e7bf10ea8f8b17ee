/*
 * Tests that CSettings fills its fields with defaults, saves them to a registry-style store and
 * loads them back, and applies the two shell choices. The fixture keeps the store file and the XDG
 * home in one temporary directory. Prepare must be called on each CSettings before Load or Save,
 * because it points the object at that store and gives it a fixed program path. Section opens one
 * settings section directly, so a test can write raw values before a Load reads them.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "config/ProductInfo.h"
#include "config/Registry.h"
#include "config/Settings.h"
#include "support/TempDir.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Each call builds a new store object on the same file, so separate CSettings and CRegistry
    // objects see each other's writes through that file.
    RegistryStore Store() const { return RegistryStore(m_dir / "config/Orvane/registry.reg"); }
    // The program path set here is what the shell checks compare registered entries against, so
    // the autostart and association flags depend on it.
    void Prepare(CSettings& s) const {
        s.SetStore(Store());
        s.SetProgramPath("/opt/orvane/bin/orvane");
    }
    // Create opens or makes the section's key under the settings key pattern, so values written
    // through the returned object land where Load reads them.
    CRegistry Section(const char* section) const {
        CRegistry reg(Store());
        reg.Create(HKEY_CURRENT_USER, kSettingsKeyPattern, kCompanyKey, kProductName, section);
        return reg;
    }

    // Declared before m_home, so the directory exists before the XDG home is pointed at it and is
    // destroyed after the redirection ends.
    TempDir m_dir;
    // Keeps the autostart and association files written by Save inside the temporary directory, as
    // the last test's file check relies on.
    ScopedXdgHome m_home{m_dir};
};

TEST_F(SettingsTest, FirstLoadGivesTheDefaultsAndCreatesTheEmptySections) {
    CSettings s;
    // Before Load the fields hold constructor values, not the defaults: the query interval starts
    // at 0, and Load turns it into 1.
    EXPECT_EQ(s.m_nSelectedHost, -1);
    EXPECT_EQ(s.m_nQueryInterval, 0);
    Prepare(s);
    s.Load();

    // Each row pairs a loaded field with its expected default, and the name is streamed on failure
    // to show which row differs.
    struct {
        const char* name;
        int32_t actual, expected;
    } numbers[] = {
        {"BalloonTips", s.m_bBalloonTips, 1},
        {"CheckUpdates", s.m_bCheckUpdates, 1},
        {"MinimizeTray", s.m_bMinimizeTray, 1},
        {"TooltipDelay", s.m_nTooltipDelay, 500},
        {"GridLines", s.m_bGridLines, 0},
        {"WindowAlpha", s.m_bWindowAlpha, 0},
        {"XbtnQuit", s.m_bXbtnQuit, 1},
        {"ConnectAdd", s.m_bConnectAdd, 1},
        {"ConnectOpen", s.m_bConnectOpen, 0},
        {"DisableProcesses", s.m_bDisableProcesses, 0},
        {"ReconnectFail", s.m_bReconnectFail, 1},
        {"ShowIP", s.m_bShowIP, 0},
        {"LoggingType", s.m_nLoggingType, 0},
        {"LoggingDisconnect", s.m_nLoggingDisconnect, 60},
        {"ReportType", s.m_nReportType, 0},
        {"ReportDisconnect", s.m_nReportDisconnect, 60},
        {"ReportInterval", s.m_nReportInterval, 60},
        {"StopNotifications", s.m_bStopNotifications, 1},
        {"StopNotificationsValue", s.m_nStopNotificationsValue, 5},
        {"DisableNotifications", s.m_bDisableNotifications, 0},
        {"DisableNotificationsFrom", s.m_timeDisableNotificationsFrom, 57600},
        {"DisableNotificationsTo", s.m_timeDisableNotificationsTo, 28800},
        {"AudioType", s.m_nAudioType, 1},
        {"PCSpeakerDuration", s.m_nPCSpeakerDuration, 15},
        {"DialogBox", s.m_bDialogBox, 1},
        {"DisplayBalloon", s.m_bDisplayBalloon, 1},
        {"FlashTray", s.m_bFlashTray, 1},
        {"SMTPPort", s.m_nSMTPPort, 25},
        {"LoggingLevel", s.m_nLoggingLevel, 2},
        {"ThreadPriority", s.m_nThreadPriority, 0},
        {"QueryInterval", s.m_nQueryInterval, 1},
        {"ScanNetworkHosts", s.m_bScanNetworkHosts, 0},
        {"IgnoreMinorErrors", s.m_bIgnoreMinorErrors, 1},
        {"CustomHostCmd", s.m_bCustomHostCmd, 0},
        {"m_bAssociate", s.m_bAssociate, 0},
        {"m_bAutostart", s.m_bAutostart, 0},
    };
    for (const auto& n : numbers) {
        EXPECT_EQ(n.actual, n.expected) << n.name;
    }
    // The embedded SQLite data source.
    EXPECT_EQ(s.m_strLoggingDsn.Get(), "Orvane");
    EXPECT_EQ(s.m_strReportDsn.Get(), "Orvane");
    EXPECT_EQ(s.m_strWavFile.Get(), "");
    EXPECT_EQ(s.m_strSMTPServer.Get(), CSettings::kDefaultSmtpServer);
    EXPECT_EQ(s.m_strEmailSubject.Get(), "Triggered event on #HOSTNAME# (#HOSTIP#)");
    EXPECT_EQ(s.m_strTTSText.Get(),
              "Attention!\r\n\r\n#RESOURCETYPE# triggered on #HOSTNAME#, IP #HOSTIP#.\r\n"
              "Current value is #CURRENTVALUE#.\r\nAverage value is #AVERAGEVALUE#.\r\n"
              "Rule is #RULE#.");
    EXPECT_EQ(s.m_strEmailBody.Get(),
              "Triggered at #TRIGGERDATE# (#TRIGGERTIME#)\r\nConnected at #CONNECTDATE# "
              "(#CONNECTTIME#)\r\n\r\nResource: #RESOURCENAME# (#RESOURCETYPE# index "
              "#RESOURCEINDEX#)\r\nCurrent Value: #CURRENTVALUE#\r\nAverage Value: "
              "#AVERAGEVALUE#\r\n\r\nRule: #RULE#");
    // The custom host command's name and run line are reached through getters, not public fields.
    EXPECT_EQ(s.GetCustomHostCmdName(), "Custom Command...");
    EXPECT_EQ(s.GetCustomHostCmdRun(), "<yourprogram> #HOSTIP# <switches>");

    // Nine empty sections, and not one value written.
    RegistryTree tree = Store().Load();
    // Load must create each of these nine sections even though nothing is stored in them yet.
    for (const char* section : {"Application", "Hosts", "Logging", "Report", "Notification",
                                "Audio", "Visual", "Email", "Advanced"}) {
        EXPECT_TRUE(tree.HasKey(std::string("Software\\Quenbury\\Orvane\\Settings\\") + section))
            << section;
    }
    // The check relies on stored values appearing in the file as name=value, so a file with no '='
    // holds keys only and Load wrote no defaults.
    EXPECT_EQ(ReadFileText(Store().Path()).find('='), std::string::npos);
}

// Changes fields across several sections, including text with CR LF and a negative number, saves
// them, then has a second object read them from the same file.
TEST_F(SettingsTest, SaveThenLoadReproducesEverySetting) {
    CSettings a;
    Prepare(a);
    a.Load();
    a.m_bBalloonTips = 0;
    a.m_nTooltipDelay = 1200;
    a.m_bShowIP = 1;
    a.m_nLoggingType = 1;
    a.m_strLoggingDsn = "Central Log";
    a.m_nReportInterval = 300;
    a.m_strReportDsn = "Reports";
    a.m_timeDisableNotificationsFrom = 3600;
    a.m_nAudioType = 2;
    a.m_strWavFile = "/usr/share/sounds/alert.wav";
    a.m_strSMTPServer = "mail.example.org";
    a.m_nSMTPPort = 587;
    a.m_strEmailBody = "Body\r\nwith lines";
    a.m_bFlashTray = 0;
    a.m_nThreadPriority = -1;
    a.m_nQueryInterval = 3600;
    // Only the run line changes, so the check at the end also shows that the command name keeps
    // its default.
    a.SetCustomHostCmdRun("ping -c 3 #HOSTIP#");
    a.Save();

    CSettings b;
    Prepare(b);
    b.Load();
    EXPECT_EQ(b.m_bBalloonTips, 0);
    EXPECT_EQ(b.m_nTooltipDelay, 1200);
    EXPECT_EQ(b.m_bShowIP, 1);
    EXPECT_EQ(b.m_nLoggingType, 1);
    EXPECT_EQ(b.m_strLoggingDsn.Get(), "Central Log");
    EXPECT_EQ(b.m_nReportInterval, 300);
    EXPECT_EQ(b.m_strReportDsn.Get(), "Reports");
    EXPECT_EQ(b.m_timeDisableNotificationsFrom, 3600);
    EXPECT_EQ(b.m_nAudioType, 2);
    EXPECT_EQ(b.m_strWavFile.Get(), "/usr/share/sounds/alert.wav");
    EXPECT_EQ(b.m_strSMTPServer.Get(), "mail.example.org");
    EXPECT_EQ(b.m_nSMTPPort, 587);
    EXPECT_EQ(b.m_strEmailBody.Get(), "Body\r\nwith lines");
    EXPECT_EQ(b.m_bFlashTray, 0);
    EXPECT_EQ(b.m_nThreadPriority, -1);
    EXPECT_EQ(b.m_nQueryInterval, 3600);
    EXPECT_EQ(b.GetCustomHostCmdRun(), "ping -c 3 #HOSTIP#");
    EXPECT_EQ(b.GetCustomHostCmdName(), "Custom Command...");
}

// Raw values are written in their own blocks, so each registry object is gone before Load reads
// the store.
TEST_F(SettingsTest, StoredValuesWinAndDeletedOrBadOnesFallBackToDefaults) {
    {
        CRegistry reg = Section("Application");
        reg.WriteDword("MinimizeTray", 0);  // no control edits it: it must be kept as stored
        // A string where a number is expected: Load must ignore it and keep the default of 500.
        reg.WriteString("TooltipDelay", "fast");
    }
    {
        CRegistry reg = Section("Advanced");
        reg.WriteDword("QueryInterval", 10);
        reg.WriteDword("LoggingLevel", 3);
        // The value is written and then deleted, so the key is absent and Load falls back to the
        // default of 2.
        reg.Delete("LoggingLevel");
    }
    CSettings s;
    Prepare(s);
    s.Load();
    EXPECT_EQ(s.m_bMinimizeTray, 0);
    EXPECT_EQ(s.m_nTooltipDelay, 500);
    EXPECT_EQ(s.m_nQueryInterval, 10);
    EXPECT_EQ(s.m_nLoggingLevel, 2);

    // Save must write the stored MinimizeTray back unchanged; the local variable starts at 1 and
    // the read's default is 1, so a missing value fails the check.
    s.Save();
    uint32_t minimize = 1;
    Section("Application").ReadDword("MinimizeTray", minimize, 1);
    EXPECT_EQ(minimize, 0u);
}

// The two shell flags are not plain stored values: Save writes or removes the association and
// autostart entries, and Load sets each flag from whether an entry names this program path.
TEST_F(SettingsTest, ShellChoicesAreAppliedOnSaveAndReadBackOnLoad) {
    CSettings a;
    Prepare(a);
    a.Load();
    a.m_bAssociate = 1;
    a.m_bAutostart = 1;
    a.Save();
    EXPECT_TRUE(a.IsFileTypeRegistered(".orv"));
    EXPECT_TRUE(a.IsAutostartRegistered());

    CSettings b;
    Prepare(b);
    b.Load();
    EXPECT_EQ(b.m_bAssociate, 1);
    EXPECT_EQ(b.m_bAutostart, 1);

    // The program moved: its entries no longer count, and the next save clears autostart.
    CSettings moved;
    // Prepare is skipped so a different program path can be given over the same store and XDG
    // home.
    moved.SetStore(Store());
    moved.SetProgramPath("/home/admin/orvane-new/orvane");
    moved.Load();
    EXPECT_EQ(moved.m_bAssociate, 0);
    EXPECT_EQ(moved.m_bAutostart, 0);
    // With the flag now 0, Save removes the autostart entry the first object wrote.
    moved.Save();
    EXPECT_FALSE(std::filesystem::exists(m_dir / "config/autostart/orvane.desktop"));
}

}  // namespace
