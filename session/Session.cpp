/*
 * Keeps the user's rule list and host list, reads and writes them as a session file, and tells
 * unsaved changes by comparing itself with a snapshot session. Loading fills a separate staged
 * session through SessionFiller, and replaces the current lists only after the file has been read
 * and the old session closed. Saving composes the document under the lock and writes it outside
 * the lock. A recursive mutex guards the lists, so methods that already hold it, such as Close or
 * the destructor, can still call RemoveHost or FindRule. Hosts are owned as raw pointers, and
 * RemoveHost deletes one unless its collector will.
 */
#include "session/Session.h"

#include "config/ProductInfo.h"
#include "config/Registry.h"
#include "config/Settings.h"
#include "engine/EngineTypes.h"
#include "platform/AtomicFile.h"
#include "session/SessionFile.h"

namespace {

// A reader that fills a session that is not yet the current one, so a file that turns out
// not to be readable leaves the current session as it was.
class SessionFiller : public ISessionReader {
public:
    SessionFiller(CSession& session, SessionPasswords& passwords)
        : m_session(session), m_passwords(passwords) {}
    void AddRule(const CRule& rule) override { m_session.AddRule(rule); }
    // Passes the password as already scrambled and takes the host just appended at the end of the
    // staged list. The secret store then fills a missing password, and the host is returned for
    // the reader to complete.
    CHost& AddHost(const std::string& host, const std::string& user,
                   const std::string& storedPassword, bool login) override {
        m_session.AddHost(host, user, storedPassword, login, true);
        CHost& added = *m_session.GetHost(m_session.GetHostCount() - 1);
        m_passwords.Restore(added);
        return added;
    }

private:
    CSession& m_session;
    SessionPasswords& m_passwords;
};

// Files are written with CR CR LF line ends, as earlier versions wrote them.
std::string WithFileLineEnds(const std::string& text) {
    std::string out;
    // Reserves about one extra byte per 16 for the added CRs.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Every LF gets one CR in front of it, so the CR LF the document already uses becomes CR
        // CR LF: "<A/>\r\n" is written as "<A/>\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void PostListChanged() {
    // Nothing is posted when no status sink is registered.
    if (IHostStatusSink* sink = GetHostStatusSink()) sink->PostHostStatus(HS_LISTCHANGED, nullptr);
}

}  // namespace

// RemoveHost locks the same recursive mutex again, and removing from the back never shifts the
// remaining pointers.
CSession::~CSession() {
    std::lock_guard lock(m_mutex);
    while (!m_hosts.empty()) RemoveHost(static_cast<int>(m_hosts.size()) - 1);
}

// TakeSnapshot copies through this. Both mutexes are taken together by scoped_lock, so two
// sessions copying each other cannot deadlock. Hosts are deep-copied through AddHost, which logs
// only when this session has a snapshot, so filling the snapshot writes nothing to host logs.
CSession& CSession::operator=(const CSession& other) {
    if (this == &other) return *this;
    std::scoped_lock lock(m_mutex, other.m_mutex);
    while (!m_hosts.empty()) RemoveHost(static_cast<int>(m_hosts.size()) - 1);
    for (const CHost* host : other.m_hosts) AddHost(*host);
    m_strPath = other.m_strPath;
    m_rules = other.m_rules;
    return *this;
}

// Host order counts: the same hosts in another order compare unequal, and IsModified reports that
// as a change.
bool CSession::operator==(const CSession& other) const {
    std::scoped_lock lock(m_mutex, other.m_mutex);
    if (m_rules != other.m_rules || m_hosts.size() != other.m_hosts.size()) return false;
    for (std::size_t i = 0; i < m_hosts.size(); ++i) {
        if (!(*m_hosts[i] == *other.m_hosts[i])) return false;
    }
    return true;
}

void CSession::Error(const std::string& text) const {
    if (m_pUi) m_pUi->ShowError(text);
}

// An index out of range, including a negative one, gives null.
CHost* CSession::GetHost(int index) const {
    return index >= 0 && index < GetHostCount() ? m_hosts[static_cast<std::size_t>(index)]
                                                : nullptr;
}

// Takes a heap copy that the session owns from here on. The reconnect delay comes from the current
// settings, not from the source. Always returns 0.
int CSession::AddHost(const CHost& source) {
    std::lock_guard lock(m_mutex);
    auto* host = new CHost;
    *host = source;
    host->m_nReconnectDelay = AppSettings().m_bReconnectFail ? kReconnectDelaySeconds : 0u;
    m_hosts.push_back(host);
    if (m_pSnapshot) {
        host->m_log.LogInfo("Added host '%s', user '%s'", host->GetHost().c_str(),
                            host->GetUserName().c_str());
    }
    return 0;
}

int CSession::AddHost(const std::string& name, const std::string& user, const std::string& password,
                      bool login, bool scrambled) {
    CHost host;
    host.Setup(name, user, password, login, scrambled);
    return AddHost(host);
}

// An index out of range changes nothing and still returns 0. Removal is logged only for a session
// that has a snapshot.
int CSession::RemoveHost(int index) {
    std::lock_guard lock(m_mutex);
    CHost* host = GetHost(index);
    if (!host) return 0;
    if (m_pSnapshot) {
        host->m_log.LogInfo("Removed host '%s', user '%s'", host->GetHost().c_str(),
                            host->GetUserName().c_str());
    }
    m_hosts.erase(m_hosts.begin() + index);
    host->KillTriggerThreads(0);
    // A running collector's thread deletes it when it ends; otherwise it goes now.
    if (!host->Disconnect(true)) delete host;
    return 0;
}

int CSession::AddHostAndConnect(const CHost& host) {
    const int result = AddHost(host);
    // Only a successful add is connected, and the new host is the last one in the list.
    if (result == 0 && AppSettings().m_bConnectAdd) GetHost(GetHostCount() - 1)->ConnectHost();
    return result;
}

CSession::HostEdit CSession::EditHost(int index, const CHost& edited) {
    CHost* host = GetHost(index);
    if (!host) return HostEdit::Missing;
    // The old host is removed first, so the edited copy lands at the end of the list: after
    // Replaced, the index no longer names it.
    if (host->ConnectionChanged(edited)) {
        // Another machine or account: a new host in place of the old one.
        RemoveHost(index);
        AddHostAndConnect(edited);
        return HostEdit::Replaced;
    }
    // Not under the session's lock: the evaluation being waited for may be looking a rule up.
    host->KillTriggerThreads(1);
    host->m_notification = edited.m_notification;
    host->m_bCheckAverage = edited.m_bCheckAverage;
    host->m_nSelComboCpu = edited.m_nSelComboCpu;
    host->m_nSelComboDisk = edited.m_nSelComboDisk;
    host->m_nSelComboNet = edited.m_nSelComboNet;
    host->SetSelComboProcesses(edited.m_nSelComboProcesses);
    host->m_bTriggersActive = edited.m_bTriggersActive;
    host->m_arrTriggers = edited.m_arrTriggers;
    // Evaluation restarts only for a running host, using the triggers just copied.
    if (host->m_bRunning) host->StartTriggerThreads();
    return HostEdit::Updated;
}

void CSession::ApplyHostSettings(bool reconnectFailChanged) {
    const CSettings& settings = AppSettings();
    const unsigned delay = settings.m_bReconnectFail ? kReconnectDelaySeconds : 0u;
    const int level = settings.m_nLoggingLevel.load();
    std::lock_guard lock(m_mutex);
    for (CHost* host : m_hosts) {
        if (reconnectFailChanged) host->m_nReconnectDelay = delay;
        host->m_log.SetLevel(level);
    }
}

int CSession::AddRule(const CRule& rule) {
    std::lock_guard lock(m_mutex);
    m_rules.push_back(rule);
    return 0;
}

int CSession::RemoveRule(int index) {
    std::lock_guard lock(m_mutex);
    // An index out of range is ignored, and 0 is still returned.
    if (index >= 0 && index < GetRuleCount()) m_rules.erase(m_rules.begin() + index);
    return 0;
}

int CSession::SetRule(int index, const CRule& rule) {
    std::lock_guard lock(m_mutex);
    if (index >= 0 && index < GetRuleCount()) m_rules[static_cast<std::size_t>(index)] = rule;
    return 0;
}

int CSession::FindRule(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        // The first match wins when identifiers repeat.
        if (m_rules[i].m_strId == id) return static_cast<int>(i);
    }
    return -1;
}

// Returns a copy, so a trigger thread holds a rule that stays valid after the list is edited.
// FindRule re-locks the recursive mutex this call already holds.
std::optional<CRule> CSession::LookupRule(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    int index = FindRule(id);
    if (index < 0) return std::nullopt;
    return m_rules[static_cast<std::size_t>(index)];
}

void CSession::LogToHost(const std::string& hostName, const std::string& hostAddress,
                         const std::string& text) const {
    std::lock_guard lock(m_mutex);
    for (CHost* host : m_hosts) {
        // Without a host name the address decides, and only the first matching host gets the text.
        bool named =
            hostName.empty() ? host->GetAddress() == hostAddress : host->GetHost() == hostName;
        if (named) {
            host->m_log.LogErrorHere("%s", text.c_str());
            return;
        }
    }
}

void CSession::TakeSnapshot() {
    // Only the current session has a snapshot; called on the snapshot itself, this does nothing.
    if (m_pSnapshot) *m_pSnapshot = *this;
}

// Answering No closes without saving. Any nonzero Save result, including no path being chosen, is
// reported as a failed save.
int CSession::Close() {
    if (IsModified() && m_pUi) {
        ISessionUi::Answer answer = m_pUi->AskSaveChanges();
        if (answer == ISessionUi::Answer::Cancel) return -1;
        if (answer == ISessionUi::Answer::Yes && Save() != 0) {
            Error("Failed to save file.");
            return -2;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        while (!m_hosts.empty()) RemoveHost(0);
        m_strPath.clear();
        m_rules.clear();
    }
    PostListChanged();
    return 0;
}

int CSession::Load(const char* path) {
    // Cleared first, so a load that ends with 0 or -1 leaves no earlier error behind.
    m_strLoadError.clear();
    std::string file;
    if (path) {
        file = path;
    } else {
        auto chosen = m_pUi ? m_pUi->AskOpenPath() : std::nullopt;
        if (!chosen) return -1;
        file = *chosen;
    }
    std::string error;
    // Reads at most kMaxFileBytes; on failure the error text is what GetLoadError returns.
    auto text = ReadRegularFile(file, kMaxFileBytes, error);
    if (!text) {
        m_strLoadError = error;
        return -2;
    }

    // Read in full before the current session is touched, and never under the session lock:
    // closing may ask the user and save, and the rule threads look rules up meanwhile.
    CSession staged;
    // The staged session has no snapshot, so filling it writes nothing into host logs; passwords
    // go through this session's secret store.
    SessionFiller filler(staged, m_passwords);
    switch (ReadSessionDocument(*text, filler)) {
        case SessionReadResult::NewerVersion:
            Error(
                "This session file was created with a newer version of Orvane.\nDownload the "
                "new version to open it.");
            return -1;
        case SessionReadResult::NotSession:
            m_strLoadError = file + " is not a session file";
            return -3;
        case SessionReadResult::Read:
            break;
    }
    // Close may ask the user. Both its -1 and its -2 end the load as abandoned, and the staged
    // copy is dropped.
    if (Close() != 0) return -1;
    {
        std::lock_guard lock(m_mutex);
        m_rules = staged.m_rules;
        // Each host is copied again into this session's own heap object with the current reconnect
        // setting; the staged hosts go when staged is destroyed.
        for (const CHost* host : staged.m_hosts) AddHost(*host);
        m_strPath = file;
        // The snapshot now equals what was loaded, so the session counts as unmodified.
        TakeSnapshot();
    }
    PostListChanged();
    if (AppSettings().m_bConnectOpen) {
        for (CHost* host : m_hosts) host->ConnectHost();
    }
    return 0;
}

int CSession::Save() {
    if (m_strPath.empty()) {
        auto chosen = m_pUi ? m_pUi->AskSavePath() : std::nullopt;
        if (!chosen) return -1;
        // The chosen path is kept even if the write below fails.
        m_strPath = *chosen;
    }
    std::string document;
    std::string path;
    {
        std::lock_guard lock(m_mutex);
        std::vector<const CHost*> hosts(m_hosts.begin(), m_hosts.end());
        document =
            kSessionHeader + ComposeSessionDocument(m_rules, hosts, [this](const CHost& host) {
                return m_passwords.FileText(host);
            });
        path = m_strPath;
    }
    // Owner-only even over a file another program left readable: it holds the passwords.
    if (!WriteFileAtomically(path, WithFileLineEnds(document), kFileMode, FileModeRule::Always))
        return -2;
    // Only a session that reached its file counts as saved.
    std::lock_guard lock(m_mutex);
    TakeSnapshot();
    return 0;
}

int CSession::SaveAs() {
    auto chosen = m_pUi ? m_pUi->AskSavePath() : std::nullopt;
    if (!chosen) return -1;
    {
        std::lock_guard lock(m_mutex);
        // With the path set, Save writes there without asking again.
        m_strPath = *chosen;
    }
    return Save();
}

void CSession::SaveLastSession() const {
    CRegistry reg;
    reg.Create(HKEY_CURRENT_USER, kInfoKeyPattern, kCompanyKey, kProductName);
    reg.WriteString("LastSession", m_strPath);
    reg.Close();
}

int CSession::OpenLastSession() {
    CRegistry reg;
    std::string path;
    reg.Create(HKEY_CURRENT_USER, kInfoKeyPattern, kCompanyKey, kProductName);
    reg.ReadString("LastSession", path, "");
    reg.Close();
    // A missing remembered path is not an error: 0 is returned without loading.
    return path.empty() ? 0 : Load(path.c_str());
}
