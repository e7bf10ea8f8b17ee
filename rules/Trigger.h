#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rules/TriggerEvaluator.h"

// One rule assigned to one resource instance of a host. Copying and comparing concern the
// assignment only (kind, index, rule id); the evaluation state belongs to the running thread.
class CTrigger {
public:
    CTrigger() = default;
    CTrigger(int32_t kind, int32_t index, std::string ruleId)
        : m_nResourceKind(kind), m_nResourceIndex(index), m_strRuleId(std::move(ruleId)) {}
    virtual ~CTrigger() = default;
    CTrigger(const CTrigger& other) { *this = other; }
    CTrigger& operator=(const CTrigger& other) {
        m_nResourceKind = other.m_nResourceKind;
        m_nResourceIndex = other.m_nResourceIndex;
        m_strRuleId = other.m_strRuleId;
        return *this;
    }
    bool operator==(const CTrigger& other) const {
        return m_nResourceKind == other.m_nResourceKind &&
               m_nResourceIndex == other.m_nResourceIndex && m_strRuleId == other.m_strRuleId;
    }
    bool Matches(int32_t kind, int32_t index, const std::string& ruleId) const {
        return m_nResourceKind == kind && m_nResourceIndex == index && m_strRuleId == ruleId;
    }

    // 1 while this trigger is being evaluated.
    bool IsThreadRunning() const { return m_run && m_run->running; }

    int32_t m_nResourceKind = 0;   // ResourceKind
    int32_t m_nResourceIndex = 0;  // 0 is the aggregate "All"
    std::string m_strRuleId;
    // The evaluation of this assignment, while its host's rules are evaluated; not copied.
    std::shared_ptr<TriggerRun> m_run;
};
