#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "config/Environment.h"
#include "config/ShellIntegration.h"
#include "platform/RegistryStore.h"

// A text setting that worker threads read while the user-interface thread may replace it.
class SettingText {
public:
    SettingText() = default;
    SettingText(const SettingText&) = delete;
    SettingText& operator=(const SettingText&) = delete;

    std::string Get() const {
        std::lock_guard lock(m_mutex);
        return m_strValue;
    }
    void Set(std::string value) {
        std::lock_guard lock(m_mutex);
        m_strValue = std::move(value);
    }
    operator std::string() const { return Get(); }
    SettingText& operator=(std::string value) {
        Set(std::move(value));
        return *this;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_strValue;
};

using SettingNumber = std::atomic<int32_t>;

// The user's settings, read once at start-up from the settings store and written back as a
// whole when the settings dialog is confirmed. Each setting is named by its stored value name.
// Only the user-interface thread writes; worker threads read any field at any time (numbers
// are atomics, texts are copied under their own lock).
class CSettings {
public:
    // All numbers 0 and texts empty (the two run-time fields -1 and 0); probes the environment.
    CSettings();
    virtual ~CSettings() = default;
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Reads every section with its defaults; computes the association and autostart flags.
    void Load();
    // Writes every section and applies the association and autostart choices.
    void Save();

    // The program path the shell entries are written with (the first command-line argument).
    void SetProgramPath(std::string path) { m_strProgramPath = std::move(path); }
    // Where the settings live; the current user's store unless set (tests, tools).
    void SetStore(std::optional<RegistryStore> store) { m_store = std::move(store); }

    ShellIntegration Shell() const;
    bool IsAutostartRegistered() const { return Shell().IsAutostartRegistered(); }
    void SetAutostart(bool on) const { Shell().SetAutostart(on); }
    bool IsFileTypeRegistered(const std::string& ext) const {
        return Shell().IsFileTypeRegistered(ext);
    }
    void SetFileTypeRegistration(const std::string& ext, bool on) const {
        Shell().SetFileTypeRegistration(ext, on);
    }

    std::string GetCustomHostCmdName() const { return m_strCustomHostCmdName.Get(); }
    void SetCustomHostCmdName(std::string text) { m_strCustomHostCmdName.Set(std::move(text)); }
    std::string GetCustomHostCmdRun() const { return m_strCustomHostCmdRun.Get(); }
    void SetCustomHostCmdRun(std::string text) { m_strCustomHostCmdRun.Set(std::move(text)); }

    // Run-time state of the main window, not stored.
    SettingNumber m_nSelectedHost{-1};
    SettingNumber m_nDisplaySelection{0};

    EnvironmentRecord m_env;

    // Application
    SettingNumber m_bBalloonTips{0};
    SettingNumber m_bAssociate{0};  // computed from the shell, not stored
    SettingNumber m_bCheckUpdates{0};
    SettingNumber m_bAutostart{0};  // computed from the shell, not stored
    SettingNumber m_bMinimizeTray{0};
    SettingNumber m_nTooltipDelay{0};
    SettingNumber m_bGridLines{0};
    SettingNumber m_bWindowAlpha{0};
    SettingNumber m_bXbtnQuit{0};
    // Hosts
    SettingNumber m_bConnectAdd{0};
    SettingNumber m_bConnectOpen{0};
    SettingNumber m_bDisableProcesses{0};
    SettingNumber m_bReconnectFail{0};
    SettingNumber m_bShowIP{0};
    // Logging and Report
    SettingNumber m_nLoggingType{0};
    SettingText m_strLoggingDsn;
    SettingNumber m_nLoggingDisconnect{0};
    SettingNumber m_nReportType{0};
    SettingText m_strReportDsn;
    SettingNumber m_nReportDisconnect{0};
    SettingNumber m_nReportInterval{0};
    // Notification
    SettingNumber m_bStopNotifications{0};
    SettingNumber m_nStopNotificationsValue{0};
    SettingNumber m_bDisableNotifications{0};
    SettingNumber m_timeDisableNotificationsFrom{0};
    SettingNumber m_timeDisableNotificationsTo{0};
    // Audio, Email, Visual
    SettingNumber m_nAudioType{0};
    SettingText m_strWavFile;
    SettingNumber m_nPCSpeakerDuration{0};
    SettingText m_strTTSText;
    SettingText m_strSMTPServer;
    SettingNumber m_nSMTPPort{0};
    SettingText m_strEmailSubject;
    SettingText m_strEmailBody;
    SettingNumber m_bDialogBox{0};
    SettingNumber m_bDisplayBalloon{0};
    SettingNumber m_bFlashTray{0};
    // Advanced
    SettingNumber m_nLoggingLevel{0};
    SettingNumber m_nThreadPriority{0};
    SettingNumber m_nQueryInterval{0};
    SettingNumber m_bScanNetworkHosts{0};
    SettingNumber m_bIgnoreMinorErrors{0};
    SettingNumber m_bCustomHostCmd{0};
    // Online: the web server in place of the built-in one, and a certificate authority file
    // trusted for it besides the system's.
    SettingText m_strWebBase;
    SettingText m_strWebCAFile;

    // Last-resort SMTP server: there is no system mail account store to take one from, and a
    // local mail transfer agent is the usual relay on a Linux workstation.
    static constexpr const char* kDefaultSmtpServer = "localhost";
    static constexpr int32_t kDefaultSmtpPort = 25;

private:
    friend struct SettingsTable;

    std::optional<RegistryStore> m_store;
    std::string m_strProgramPath;
    SettingText m_strCustomHostCmdName;
    SettingText m_strCustomHostCmdRun;
};

// The program's one settings object, read by every component.
CSettings& AppSettings();

// Path patterns of the settings store; format with kCompanyKey and kProductName.
inline constexpr const char* kSettingsKeyPattern = "Software\\%s\\%s\\Settings\\%s";
inline constexpr const char* kInfoKeyPattern = "Software\\%s\\%s\\Info";
inline constexpr const char* kInitKeyPattern = "Software\\%s\\%s\\Init";
