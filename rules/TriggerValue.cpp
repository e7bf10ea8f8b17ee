/*
 * Turns a host's samples into the value a trigger compares with its rule, and decides whether the
 * rule's condition holds, first checking that the rule's counter belongs to the rule's resource
 * kind.
 */
#include "rules/TriggerValue.h"

#include "engine/ValueFacts.h"

namespace {

// True only for a counter index inside the value table whose kind matches the rule's resource
// kind.
bool CounterOfRuleKind(const CRule& rule) {
    return rule.m_nCounter >= 0 && rule.m_nCounter < RESOURCE_VALUE_COUNT &&
           KindOf(static_cast<ResourceValue>(rule.m_nCounter)) == rule.m_nResourceKind;
}

}  // namespace

uint64_t TriggerCurrentValue(const CHostSamples& s, const CRule& rule, int i) {
    if (!CounterOfRuleKind(rule)) return 0;
    const auto value = static_cast<ResourceValue>(rule.m_nCounter);
    // Unit 1 compares a value's percentage where it has one; others compare as they are.
    if (rule.m_nValueType == 1 && FactOf(value).percent != ValuePercent::None) {
        return PercentValue(s, value, i);
    }
    return UnitValue(s, value, i);
}

bool RuleConditionHolds(const CRule& rule, uint64_t value) {
    // Direction 1 means below; any other direction means above. With a threshold of 80, a value of
    // exactly 80 holds for neither.
    return rule.m_nDirection == 1 ? value < rule.m_nThreshold : value > rule.m_nThreshold;
}

bool TriggerConditionHolds(const CHostSamples& s, const CRule& rule, int index) {
    if (CounterOfRuleKind(rule) &&
        !IsValueAvailable(s, static_cast<ResourceValue>(rule.m_nCounter), index)) {
        return false;
    }
    return RuleConditionHolds(rule, TriggerCurrentValue(s, rule, index));
}
