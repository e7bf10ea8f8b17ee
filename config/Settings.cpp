/*
 * Reads and writes the settings through one table, in which each entry ties a section and value
 * name to a CSettings field by member pointer, together with its default. Load and Save walk the
 * table section by section. For each section they create or open its key, then either read each
 * value with its default as fallback or write the field, and finally close the key. The two shell
 * choices are not in the table; they are taken from and applied to the desktop when the Hosts
 * section comes up.
 */
#include "config/Settings.h"

#include <span>

#include "config/ProductInfo.h"
#include "config/Registry.h"
#include "platform/odbc/OdbcDataSources.h"

namespace {

constexpr const char* kDefaultTTSText =
    "Attention!\r\n\r\n#RESOURCETYPE# triggered on #HOSTNAME#, IP #HOSTIP#.\r\n"
    "Current value is #CURRENTVALUE#.\r\nAverage value is #AVERAGEVALUE#.\r\nRule is #RULE#.";
constexpr const char* kDefaultEmailSubject = "Triggered event on #HOSTNAME# (#HOSTIP#)";
constexpr const char* kDefaultEmailBody =
    "Triggered at #TRIGGERDATE# (#TRIGGERTIME#)\r\nConnected at #CONNECTDATE# "
    "(#CONNECTTIME#)\r\n\r\nResource: #RESOURCENAME# (#RESOURCETYPE# index "
    "#RESOURCEINDEX#)\r\nCurrent Value: #CURRENTVALUE#\r\nAverage Value: "
    "#AVERAGEVALUE#\r\n\r\nRule: #RULE#";

}  // namespace

// One stored setting: where it lives, its default and the field that holds it.
struct SettingsTable {
    // Built only by Number or Text, which leave the unused member pointer null; Read and Write
    // choose the kind by testing number.
    struct Entry {
        const char* section;
        const char* name;
        SettingNumber CSettings::*number;  // exactly one of number and text is set
        SettingText CSettings::*text;
        int32_t numberDefault;
        const char* textDefault;
    };

    static constexpr Entry Number(const char* section, const char* name,
                                  SettingNumber CSettings::*field, int32_t def) {
        return {section, name, field, nullptr, def, nullptr};
    }
    static constexpr Entry Text(const char* section, const char* name,
                                SettingText CSettings::*field, const char* def) {
        return {section, name, nullptr, field, 0, def};
    }

    // In the order the sections and values are read and written.
    static std::span<const Entry> All() {
        using S = CSettings;
        // A function-local static array, built once on first use. ForEachSection groups only
        // neighbouring entries, so all entries of a section must stay together, or that section is
        // visited twice.
        static const Entry entries[] = {
            Number("Application", "BalloonTips", &S::m_bBalloonTips, 1),
            Number("Application", "CheckUpdates", &S::m_bCheckUpdates, 1),
            Number("Application", "MinimizeTray", &S::m_bMinimizeTray, 1),
            Number("Application", "TooltipDelay", &S::m_nTooltipDelay, 500),
            Number("Application", "GridLines", &S::m_bGridLines, 0),
            Number("Application", "WindowAlpha", &S::m_bWindowAlpha, 0),
            Number("Application", "XbtnQuit", &S::m_bXbtnQuit, 1),
            Number("Hosts", "ConnectAdd", &S::m_bConnectAdd, 1),
            Number("Hosts", "ConnectOpen", &S::m_bConnectOpen, 0),
            Number("Hosts", "DisableProcesses", &S::m_bDisableProcesses, 0),
            Number("Hosts", "ReconnectFail", &S::m_bReconnectFail, 1),
            Number("Hosts", "ShowIP", &S::m_bShowIP, 0),
            Number("Logging", "LoggingType", &S::m_nLoggingType, 0),
            Text("Logging", "LoggingDsn", &S::m_strLoggingDsn, kDefaultDataSourceName),
            Number("Logging", "LoggingDisconnect", &S::m_nLoggingDisconnect, 60),
            Number("Report", "ReportType", &S::m_nReportType, 0),
            Text("Report", "ReportDsn", &S::m_strReportDsn, kDefaultDataSourceName),
            Number("Report", "ReportDisconnect", &S::m_nReportDisconnect, 60),
            Number("Report", "ReportInterval", &S::m_nReportInterval, 60),
            Number("Notification", "StopNotifications", &S::m_bStopNotifications, 1),
            Number("Notification", "StopNotificationsValue", &S::m_nStopNotificationsValue, 5),
            Number("Notification", "DisableNotifications", &S::m_bDisableNotifications, 0),
            Number("Notification", "DisableNotificationsFrom", &S::m_timeDisableNotificationsFrom,
                   57600),
            Number("Notification", "DisableNotificationsTo", &S::m_timeDisableNotificationsTo,
                   28800),
            Number("Audio", "AudioType", &S::m_nAudioType, 1),
            Text("Audio", "WavFile", &S::m_strWavFile, ""),
            Number("Audio", "PCSpeakerDuration", &S::m_nPCSpeakerDuration, 15),
            Text("Audio", "TTSText", &S::m_strTTSText, kDefaultTTSText),
            Number("Visual", "DialogBox", &S::m_bDialogBox, 1),
            Number("Visual", "DisplayBalloon", &S::m_bDisplayBalloon, 1),
            Number("Visual", "FlashTray", &S::m_bFlashTray, 1),
            Text("Email", "SMTPServer", &S::m_strSMTPServer, CSettings::kDefaultSmtpServer),
            Number("Email", "SMTPPort", &S::m_nSMTPPort, CSettings::kDefaultSmtpPort),
            Text("Email", "EmailSubject", &S::m_strEmailSubject, kDefaultEmailSubject),
            Text("Email", "EmailBody", &S::m_strEmailBody, kDefaultEmailBody),
            Number("Advanced", "LoggingLevel", &S::m_nLoggingLevel, 2),
            Number("Advanced", "ThreadPriority", &S::m_nThreadPriority, 0),
            Number("Advanced", "QueryInterval", &S::m_nQueryInterval, 1),
            Number("Advanced", "ScanNetworkHosts", &S::m_bScanNetworkHosts, 0),
            Number("Advanced", "IgnoreMinorErrors", &S::m_bIgnoreMinorErrors, 1),
            Number("Advanced", "CustomHostCmd", &S::m_bCustomHostCmd, 0),
            Text("Advanced", "CustomHostCmdName", &S::m_strCustomHostCmdName, "Custom Command..."),
            Text("Advanced", "CustomHostCmdRun", &S::m_strCustomHostCmdRun,
                 "<yourprogram> #HOSTIP# <switches>"),
            // No dialog page: a company sets its own mirror (or a test its server) here.
            Text("Online", "WebBase", &S::m_strWebBase, ""),
            Text("Online", "WebCAFile", &S::m_strWebCAFile, ""),
        };
        // The span refers to the static array, so it stays valid for the whole run.
        return entries;
    }

    // Calls visit(section, entries of that section) for each section in order.
    template <typename Visit>
    static void ForEachSection(Visit visit) {
        auto all = All();
        std::size_t begin = 0;
        while (begin < all.size()) {
            std::size_t end = begin;
            // Sections are compared as text, not as pointers, so equal names from different
            // literals still group together.
            while (end < all.size() && std::string_view(all[end].section) == all[begin].section) {
                ++end;
            }
            // For example, the seven Application entries come first, so visit gets Application
            // with a span of 7, then Hosts with a span of 5.
            visit(all[begin].section, all.subspan(begin, end - begin));
            begin = end;
        }
    }

    static void Read(CSettings& s, CRegistry& reg, const Entry& e) {
        if (e.number) {
            int32_t value = 0;
            // ReadDword puts the default into value on any failure, so a missing or wrongly typed
            // value yields the table default.
            reg.ReadDword(e.name, value, e.numberDefault);
            (s.*e.number).store(value, std::memory_order_relaxed);
        } else {
            std::string value;
            // Likewise for text; a stored text too long for kMaxStringBytes also falls back to the
            // default.
            reg.ReadString(e.name, value, e.textDefault);
            (s.*e.text).Set(std::move(value));
        }
    }

    static void Write(const CSettings& s, CRegistry& reg, const Entry& e) {
        if (e.number) {
            // Cast to uint32_t for storage; ReadDword's int32_t overload turns it back, so
            // negative values round-trip.
            reg.WriteDword(e.name, static_cast<uint32_t>((s.*e.number).load()));
        } else {
            reg.WriteString(e.name, (s.*e.text).Get());
        }
    }
};

// The environment is probed once, here, when the settings object is built.
CSettings::CSettings() : m_env(ProbeEnvironment()) {}

CSettings& AppSettings() {
    // Function-local static: it is built on the first call, so the probe in the constructor runs
    // then, and every later call returns the same object.
    static CSettings settings;
    return settings;
}

ShellIntegration CSettings::Shell() const {
    // XDG directories are read from the environment on every call, not cached.
    return ShellIntegration(m_strProgramPath, XdgDirs::FromEnvironment());
}

void CSettings::Load() {
    // When m_store is set, every read goes to that store instead of the current user's.
    CRegistry reg = m_store ? CRegistry(*m_store) : CRegistry();
    SettingsTable::ForEachSection([&](const char* section, auto entries) {
        std::string_view name = section;
        // The shell choices come from the desktop before the Hosts key is opened, so they never
        // depend on a stored value.
        if (name == "Hosts") {
            // The two shell choices are states of the desktop, read after the General page.
            m_bAssociate = IsFileTypeRegistered(kSessionExtension) ? 1 : 0;
            m_bAutostart = IsAutostartRegistered() ? 1 : 0;
        }
        // Create rather than Open, so a first start with nothing stored makes the keys, and each
        // value then falls back to its default.
        reg.Create(HKEY_CURRENT_USER, kSettingsKeyPattern, kCompanyKey, kProductName, section);
        for (const auto& entry : entries) {
            SettingsTable::Read(*this, reg, entry);
        }
        // Closing per section lets the next Create open reg on the next section's key.
        reg.Close();
    });
}

void CSettings::Save() {
    CRegistry reg = m_store ? CRegistry(*m_store) : CRegistry();
    SettingsTable::ForEachSection([&](const char* section, auto entries) {
        if (std::string_view(section) == "Hosts") {
            bool associate = m_bAssociate != 0;
            // The file type is registered or unregistered only when the desktop state differs from
            // the choice, while autostart is set every time.
            if (IsFileTypeRegistered(kSessionExtension) != associate) {
                SetFileTypeRegistration(kSessionExtension, associate);
            }
            SetAutostart(m_bAutostart != 0);
        }
        reg.Create(HKEY_CURRENT_USER, kSettingsKeyPattern, kCompanyKey, kProductName, section);
        for (const auto& entry : entries) {
            SettingsTable::Write(*this, reg, entry);
        }
        reg.Close();
    });
}
