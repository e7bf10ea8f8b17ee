#include "rules/TriggerValue.h"

#include "engine/EngineTypes.h"
#include "engine/HostValues.h"

namespace {

uint64_t At(const std::vector<uint64_t>& values, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < values.size()
               ? values[static_cast<std::size_t>(i)]
               : 0;
}

// Share of the link's capacity; a link slower than 8 bit/s has no capacity to share.
uint64_t LinkPercent(uint64_t bytesPerSecond, uint64_t linkBits) {
    uint64_t capacity = linkBits / 8;
    return capacity ? bytesPerSecond * 100 / capacity : 0;
}

}  // namespace

uint64_t TriggerCurrentValue(const CHostSamples& s, const CRule& rule, int i) {
    if (rule.m_nCounter < 0 || rule.m_nCounter >= RESOURCE_VALUE_COUNT ||
        KindOf(static_cast<ResourceValue>(rule.m_nCounter)) != rule.m_nResourceKind) {
        return 0;
    }
    const bool percent = rule.m_nValueType == 1;
    const auto value = static_cast<ResourceValue>(rule.m_nCounter);
    if (!percent) return CHostValues::CurrentValue(s, value, i);
    switch (value) {
        case DISKREAD:
            return At(s.m_arrDiskReadTime, i);
        case DISKWRITE:
            return At(s.m_arrDiskWriteTime, i);
        case DISKFREE:
            return At(s.m_arrDiskFreePercent, i);
        case NETRECEIVE:
            return LinkPercent(At(s.m_arrNetReceive, i), At(s.m_arrNetLink, i));
        case NETSEND:
            return LinkPercent(At(s.m_arrNetSend, i), At(s.m_arrNetLink, i));
        default:
            // Values without a percent form are compared as they are.
            return CHostValues::CurrentValue(s, value, i);
    }
}

bool RuleConditionHolds(const CRule& rule, uint64_t value) {
    return rule.m_nDirection == 1 ? value < rule.m_nThreshold : value > rule.m_nThreshold;
}
