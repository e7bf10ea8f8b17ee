/*
 * A mutex-guarded rule list, and the process-wide pointer trigger threads use to reach it. Every
 * member takes the lock and hands out copies, so no reader holds references into the vector while
 * another thread edits it.
 */
#include "rules/RuleList.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<IRuleLookup*> g_ruleLookup{nullptr};
}

void SetRuleLookup(IRuleLookup* lookup) {
    g_ruleLookup = lookup;
}
IRuleLookup* GetRuleLookup() {
    return g_ruleLookup;
}

std::optional<CRule> CRuleList::LookupRule(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    for (const CRule& rule : m_rules) {
        if (rule.m_strId == id) return rule;
    }
    return std::nullopt;
}

void CRuleList::Put(const CRule& rule) {
    std::lock_guard lock(m_mutex);
    for (CRule& existing : m_rules) {
        if (existing.m_strId == rule.m_strId) {
            // Replacing keeps the rule's position, and only the first rule with that identifier is
            // replaced.
            existing = rule;
            return;
        }
    }
    m_rules.push_back(rule);
}

bool CRuleList::Remove(const std::string& id) {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_rules.begin(), m_rules.end(),
                           [&](const CRule& rule) { return rule.m_strId == id; });
    if (it == m_rules.end()) return false;
    m_rules.erase(it);
    return true;
}

std::vector<CRule> CRuleList::Rules() const {
    std::lock_guard lock(m_mutex);
    return m_rules;
}
