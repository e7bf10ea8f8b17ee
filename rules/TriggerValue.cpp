#include "rules/TriggerValue.h"

#include "engine/EngineTypes.h"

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
    switch (rule.m_nCounter) {
        case CPULOAD:
            return At(s.m_arrCpuLoad, i);
        case CPUPROCESSES:
            return s.m_nProcesses;
        case CPUTHREADS:
            return s.m_nThreads;
        case DISKREAD:
            return percent ? At(s.m_arrDiskReadTime, i) : At(s.m_arrDiskRead, i);
        case DISKWRITE:
            return percent ? At(s.m_arrDiskWriteTime, i) : At(s.m_arrDiskWrite, i);
        case DISKFREE:
            return percent ? At(s.m_arrDiskFreePercent, i) : At(s.m_arrDiskFreeMB, i) * 1048576;
        case MEMUSED:
            return s.m_nMemUsed;
        case MEMPAGES:
            return s.m_nMemPages;
        case MEMPAGEFILE:
            return s.m_nMemPagefile;
        case NETRECEIVE:
            return percent ? LinkPercent(At(s.m_arrNetReceive, i), At(s.m_arrNetLink, i))
                           : At(s.m_arrNetReceive, i);
        case NETSEND:
            return percent ? LinkPercent(At(s.m_arrNetSend, i), At(s.m_arrNetLink, i))
                           : At(s.m_arrNetSend, i);
        case NETLINK:
            return At(s.m_arrNetLink, i);
        default:
            return 0;
    }
}

bool RuleConditionHolds(const CRule& rule, uint64_t value) {
    return rule.m_nDirection == 1 ? value < rule.m_nThreshold : value > rule.m_nThreshold;
}
