#pragma once

#include <cstdint>

#include "engine/HostSamples.h"
#include "rules/Rule.h"

// The value a trigger on instance `index` compares with its rule, from a host's samples, in
// the rule's base unit. A counter outside the rule's kind, or an instance the host does not
// list (any more), gives 0.
uint64_t TriggerCurrentValue(const CHostSamples& samples, const CRule& rule, int index);

// Above or below the threshold, never equal.
bool RuleConditionHolds(const CRule& rule, uint64_t value);
// The condition on the host's samples: never on a value the host does not supply.
bool TriggerConditionHolds(const CHostSamples& samples, const CRule& rule, int index);
