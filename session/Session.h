#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rules/Host.h"
#include "rules/RuleList.h"
#include "session/SessionPasswords.h"

// What a session asks of the user: file dialogs, the save question and messages. The desktop
// program answers with dialogs; the headless mode and the tests answer their own way.
class ISessionUi {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~ISessionUi() = default;
    virtual std::optional<std::string> AskOpenPath() = 0;  // nothing: cancelled
    virtual std::optional<std::string> AskSavePath() = 0;
    // "Do you want to save the current session?"
    virtual Answer AskSaveChanges() = 0;
    virtual void ShowError(const std::string& text) = 0;
};

// Seconds a failing host waits before it is tried again while "ReconnectFail" is on.
inline constexpr unsigned kReconnectDelaySeconds = 15;

// The user's working set: the rule list and the host list with its triggers and notification
// settings, kept in a session file. The program has two: the current session and its snapshot
// (taken at the last load or save, to tell unsaved changes). All operations run on the
// user-interface thread; trigger threads look rules up through LookupRule.
class CSession : public IRuleLookup {
public:
    // The current session with its snapshot, or (null) a snapshot.
    explicit CSession(CSession* snapshot = nullptr) : m_pSnapshot(snapshot) {}
    ~CSession() override;
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession& other);
    // Same rules and hosts in the same order; the path is not compared.
    bool operator==(const CSession& other) const;

    void SetUi(ISessionUi* ui) { m_pUi = ui; }
    // Where host passwords are kept besides the file; null (the default): in the file only.
    void SetSecretStore(ISecretStore* store) { m_passwords = SessionPasswords(store); }
    // The user's secret store on the user-interface thread; null without a secret service.
    ISecretStore* GetSecretStore() const { return m_passwords.Store(); }

    // 0 loaded; -1 abandoned (no file chosen, newer version, closing cancelled); -2 the file
    // cannot be read (missing, not a regular file, no access, too large); -3 it is not a
    // session file. The current session stays as it was unless 0.
    int Load(const char* path);
    // Why the last Load returned -2 or -3, naming the file ("/x: No such file or directory",
    // "/x is not a session file", "/x is larger than 64 MiB"); empty otherwise.
    const std::string& GetLoadError() const { return m_strLoadError; }
    // 0 saved; -1 no file chosen; -2 the file cannot be written.
    int Save();
    int SaveAs();
    // 0 closed (after the save question when changed); -1 cancelled; -2 the save failed.
    int Close();

    int AddHost(const CHost& host);
    int AddHost(const std::string& host, const std::string& user, const std::string& password,
                bool login, bool scrambled);
    int RemoveHost(int index);
    // AddHost, then connects the new host when "ConnectAdd" is on.
    int AddHostAndConnect(const CHost& host);
    // What EditHost did with the host.
    enum class HostEdit { Missing, Updated, Replaced };
    // Takes over an edited copy of the host at index. A copy naming another connection
    // (CHost::ConnectionChanged) replaces the host by a new one at the end of the list, through
    // AddHostAndConnect. Otherwise the host stays as it runs and takes the copy's notification
    // settings, display choices and triggers, its rule evaluation restarted when it runs.
    HostEdit EditHost(int index, const CHost& edited);
    // The part of the settings each host keeps: the log level, and the reconnection delay when
    // "ReconnectFail" changed (otherwise a host's delay stays as it is).
    void ApplyHostSettings(bool reconnectFailChanged);
    int GetHostCount() const { return static_cast<int>(m_hosts.size()); }
    CHost* GetHost(int index) const;
    int AddRule(const CRule& rule);
    int RemoveRule(int index);
    // Replaces the rule at the index in place, so hosts naming its identifier see the change.
    int SetRule(int index, const CRule& rule);
    int GetRuleCount() const { return static_cast<int>(m_rules.size()); }
    const CRule& GetRule(int index) const { return m_rules.at(static_cast<std::size_t>(index)); }
    // Index of the first rule with that identifier, or -1.
    int FindRule(const std::string& id) const;
    std::optional<CRule> LookupRule(const std::string& id) const override;

    // Writes text into the log of the host with that name (or, without one, that address)
    // only, not into the application log. Any thread.
    void LogToHost(const std::string& hostName, const std::string& hostAddress,
                   const std::string& text) const;

    const std::string& GetPath() const { return m_strPath; }
    bool IsModified() const { return m_pSnapshot && !(*this == *m_pSnapshot); }
    void SaveLastSession() const;
    int OpenLastSession();

    // Session files hold stored passwords: only their owner may read them.
    static constexpr unsigned kFileMode = 0600;
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

private:
    void TakeSnapshot();
    void Error(const std::string& text) const;

    mutable std::recursive_mutex m_mutex;  // guards the lists and the path
    std::string m_strPath;
    std::string m_strLoadError;
    std::vector<CHost*> m_hosts;
    std::vector<CRule> m_rules;
    CSession* m_pSnapshot;
    ISessionUi* m_pUi = nullptr;
    SessionPasswords m_passwords;
};
