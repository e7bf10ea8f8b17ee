#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A shared rule: "Trigger when 'Receive' is above 500kB/s for 1 hour". Hosts assign it to
// resource instances by its identifier, so one edit changes every assignment.
class CRule {
public:
    CRule();  // a fresh identifier, everything else 0 or empty
    virtual ~CRule() = default;
    CRule(const CRule&) = default;
    CRule& operator=(const CRule&) = default;
    // Identifier and the seven numbers as entered; the derived members are not compared.
    bool operator==(const CRule& other) const;

    // Stores the numbers, derives threshold, seconds and sentence; takes id when not empty,
    // else draws a new identifier.
    void Set(int32_t kind, int32_t counter, int32_t direction, int32_t value, int32_t valueType,
             int32_t duration, int32_t durationType, const std::string& id = {});

    std::string m_strId;
    int32_t m_nResourceKind = 0;
    int32_t m_nCounter = 0;    // ResourceValue
    int32_t m_nDirection = 0;  // 0 above, 1 below
    int32_t m_nValue = 0;
    int32_t m_nValueType = 0;  // unit index
    int32_t m_nDuration = 0;
    int32_t m_nDurationType = 0;  // 0 seconds, 1 minutes, 2 hours
    std::string m_strText;
    uint64_t m_nThreshold = 0;  // in the value's base unit
    int32_t m_nDurationSeconds = 0;
};

// A new random identifier: 36 lower-case characters, 8-4-4-4-12.
std::string NewRuleId();

// The unit table: text in the sentence and factor to the base unit, by unit index 0..19.
struct RuleUnit {
    const char* text;
    uint64_t factor;
};
const RuleUnit* FindRuleUnit(int32_t valueType);
// The unit indexes offered for a value, the first preselected.
std::vector<int32_t> UnitsForValue(int32_t resourceValue);
// The text of a unit index for a value: the unit's own, "%" for a percentage without a unit.
const char* RuleUnitText(int32_t resourceValue, int32_t valueType);
// Why a rule could never fire, or empty: a percentage never rises above 100.
std::string RuleNeverFiresReason(const CRule& rule);
// "'Receive'" and its siblings, by resource value.
const char* RuleCounterName(int32_t resourceValue);
