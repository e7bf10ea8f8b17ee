/*
 * Keeps a host's rule assignments (triggers) and drives their evaluation. StartTriggerThreads
 * drops triggers whose rule is gone, gives each remaining trigger a fresh TriggerRun and hands all
 * runs to one TriggerEvaluator. Evaluation ends by setting each run's quit flag and stopping the
 * evaluator. ConnectHost and DisconnectHost pair the collector with that evaluation, and
 * NoteCollectorRun resets the count of notified firings when a new collector run begins.
 */
#include "rules/Host.h"

#include "engine/ProcessColumns.h"
#include "rules/RuleList.h"

CHost::CHost() {
    m_log.LogDebug("CHost::CHost()");
    // Selection 0 sets the counter index to that of the first process column, if there is one.
    SetSelComboProcesses(0);
}

CHost::~CHost() {
    m_log.LogDebug("CHost::~CHost()");
    // The evaluation reads this host: it must be over before the host goes.
    if (m_evaluator) m_evaluator->Stop(true);
    m_logHandle->Detach();
}

CHost& CHost::operator=(const CHost& other) {
    m_log.LogDebug("CHost::operator=()");
    if (this == &other) return *this;
    // m_evaluator, m_logHandle and m_timeCountedRun are not copied; they stay this host's own.
    CPDH::operator=(other);
    m_bTriggersActive = other.m_bTriggersActive;
    m_bCheckAverage = other.m_bCheckAverage;
    m_nSelComboCpu = other.m_nSelComboCpu;
    m_nSelComboDisk = other.m_nSelComboDisk;
    m_nSelComboNet = other.m_nSelComboNet;
    m_nSelComboProcesses = other.m_nSelComboProcesses;
    // Assignments that change end their evaluation; callers restart it.
    for (CTrigger& trigger : m_arrTriggers) {
        if (trigger.m_run) trigger.m_run->quit = true;
    }
    m_arrTriggers = other.m_arrTriggers;
    m_notification = other.m_notification;
    return *this;
}

bool CHost::operator==(const CHost& other) const {
    m_log.LogDebug("CHost::operator==()");
    // Compares the base record plus the same fields that assignment copies.
    return CPDH::operator==(other) && m_bCheckAverage == other.m_bCheckAverage &&
           m_nSelComboCpu == other.m_nSelComboCpu && m_nSelComboDisk == other.m_nSelComboDisk &&
           m_nSelComboNet == other.m_nSelComboNet &&
           m_nSelComboProcesses == other.m_nSelComboProcesses &&
           m_bTriggersActive == other.m_bTriggersActive && m_arrTriggers == other.m_arrTriggers &&
           m_notification == other.m_notification;
}

void CHost::SetSelComboProcesses(int selection) {
    m_log.LogDebug("CHost::SetSelComboProcesses(%d)", selection);
    m_nSelComboProcesses = selection;
    // An out-of-range selection such as -1 is stored but leaves the counter index unchanged.
    if (selection >= 0 && static_cast<std::size_t>(selection) < kProcessColumns.size()) {
        SetCounterIndex(kProcessColumns[static_cast<std::size_t>(selection)].counterIndex);
    }
}

int CHost::AddTrigger(int kind, int index, const std::string& ruleId) {
    m_log.LogDebug("CHost::AddTrigger(%d, %d, %s)", kind, index, ruleId.c_str());
    // Adding a duplicate does nothing; the result is 0 either way.
    if (TriggerExists(kind, index, ruleId) < 0) m_arrTriggers.emplace_back(kind, index, ruleId);
    return 0;
}

int CHost::RemoveTrigger(int kind, int index, const std::string& ruleId) {
    m_log.LogDebug("CHost::RemoveTrigger(%d, %d, %s)", kind, index, ruleId.c_str());
    // Removes only the first match; both overloads always return 0.
    int position = TriggerExists(kind, index, ruleId);
    if (position >= 0) RemoveTrigger(position);
    return 0;
}

int CHost::RemoveTrigger(int position) {
    m_log.LogDebug("CHost::RemoveTrigger(%d)", position);
    if (position >= 0 && position < static_cast<int>(m_arrTriggers.size())) {
        CTrigger& trigger = m_arrTriggers[static_cast<std::size_t>(position)];
        // The evaluator holds its own pointer to the run, so erasing the trigger does not end the
        // run; the quit flag does.
        if (trigger.m_run) trigger.m_run->quit = true;
        m_arrTriggers.erase(m_arrTriggers.begin() + position);
    }
    return 0;
}

int CHost::GetNumberOfTriggers() const {
    m_log.LogDebug("CHost::GetNumberOfTriggers()");
    return static_cast<int>(m_arrTriggers.size());
}

int CHost::TriggerExists(int kind, int index, const std::string& ruleId) const {
    m_log.LogDebug("CHost::TriggerExists(%d, %d, %s)", kind, index, ruleId.c_str());
    for (std::size_t i = 0; i < m_arrTriggers.size(); ++i) {
        if (m_arrTriggers[i].Matches(kind, index, ruleId)) return static_cast<int>(i);
    }
    return -1;
}

bool CHost::ConnectionChanged(const CHost& other) const {
    std::string otherHost = other.GetHost();
    return (otherHost != GetHost() && otherHost != GetAddress()) ||
           other.GetLogin() != GetLogin() || other.GetUserName() != GetUserName() ||
           other.GetPassword() != GetPassword();
}

void CHost::StartTriggerThreads() {
    m_log.LogDebug("CHost::StartTriggerThreads()");
    if (!m_bTriggersActive) return;
    IRuleLookup* lookup = GetRuleLookup();
    // Walks backwards so that erasing does not shift triggers not yet visited. With no rule
    // lookup, every trigger is removed.
    for (int i = static_cast<int>(m_arrTriggers.size()) - 1; i >= 0; --i) {
        if (!lookup || !lookup->LookupRule(m_arrTriggers[static_cast<std::size_t>(i)].m_strRuleId)) {
            RemoveTrigger(i);
        }
    }
    // The previous evaluator is stopped without waiting before the new runs are made.
    if (m_evaluator) m_evaluator->Stop(false);
    std::vector<std::shared_ptr<TriggerRun>> runs;
    for (CTrigger& trigger : m_arrTriggers) {
        trigger.m_run = std::make_shared<TriggerRun>(trigger.m_nResourceKind,
                                                     trigger.m_nResourceIndex, trigger.m_strRuleId);
        runs.push_back(trigger.m_run);
    }
    // With no triggers left, no new evaluator starts and m_evaluator keeps the stopped one.
    if (!runs.empty()) m_evaluator = TriggerEvaluator::Start(this, std::move(runs));
    // Marks the current collector run as counted, so that NoteCollectorRun resets only for a later
    // run.
    m_timeCountedRun = GetQueryStart();
    m_notification.m_nCount = 0;
}

void CHost::KillTriggerThreads(int wait) {
    m_log.LogDebug("CHost::KillTriggerThreads()");
    for (CTrigger& trigger : m_arrTriggers) {
        if (trigger.m_run) trigger.m_run->quit = true;
    }
    if (m_evaluator) m_evaluator->Stop(wait != 0);
}

void CHost::ConnectHost() {
    // While the collector runs, neither it nor the triggers are restarted.
    if (m_bRunning) return;
    StartThread(CM_MONITOR);
    StartTriggerThreads();
}

void CHost::DisconnectHost() {
    // Does not wait for the evaluation to end before disconnecting.
    KillTriggerThreads(0);
    Disconnect(false);
}

void CHost::NoteCollectorRun() {
    time_t start = GetQueryStart();
    time_t counted = m_timeCountedRun.load();
    // When several evaluations see a new run at once, only the one whose exchange succeeds resets
    // the count.
    if (start != counted && m_timeCountedRun.compare_exchange_strong(counted, start)) {
        m_notification.m_nCount = 0;
    }
}
