#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rules/Rule.h"

// How trigger threads find their rule by identifier. LookupRule is called from any thread while
// the user-interface thread changes the list; it returns a copy, so an edit takes effect at the
// next evaluation and a deleted rule is simply not found.
class IRuleLookup {
public:
    virtual ~IRuleLookup() = default;
    virtual std::optional<CRule> LookupRule(const std::string& id) const = 0;
};

// The process-wide rule list the trigger threads use (the current session's); null: none.
void SetRuleLookup(IRuleLookup* lookup);
IRuleLookup* GetRuleLookup();

// A rule list that can be changed while trigger threads look rules up.
class CRuleList : public IRuleLookup {
public:
    std::optional<CRule> LookupRule(const std::string& id) const override;
    // Adds the rule, or replaces the one with its identifier.
    void Put(const CRule& rule);
    bool Remove(const std::string& id);
    std::vector<CRule> Rules() const;

private:
    mutable std::mutex m_mutex;
    std::vector<CRule> m_rules;
};
