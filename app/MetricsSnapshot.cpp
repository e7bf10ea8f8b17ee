/*
 * Copies what the metrics page needs from each host into plain HostMetrics values: name, address,
 * a state chosen from the host's flags, the shared samples while they are valid, and one firing
 * count per distinct rule among the host's triggers. HostStateName gives the label text for a
 * state.
 */
#include "app/MetricsSnapshot.h"

#include <algorithm>

#include "rules/Host.h"
#include "rules/RuleList.h"

const char* HostStateName(HostState state) {
    switch (state) {
        case HostState::Connecting:
            return "connecting";
        case HostState::Querying:
            return "querying";
        case HostState::Failed:
            return "failed";
        case HostState::Stopped:
            return "stopped";
    }
    // Reached only for a value outside the four enumerators, which then reads as stopped.
    return "stopped";
}

std::vector<HostMetrics> TakeHostMetrics(const std::vector<CHost*>& hosts,
                                         const IRuleLookup& rules) {
    std::vector<HostMetrics> result;
    result.reserve(hosts.size());
    for (CHost* host : hosts) {
        HostMetrics m;
        m.host = host->GetHost();
        m.address = host->GetAddress();
        bool valid = host->m_bDataValid != 0;
        // A host that failed stays failed while it retries, until data come again.
        bool failed = host->m_bFailed || (host->m_bRunning && host->m_nResult != 0);
        // Valid data outrank a failure: a running host whose last result is nonzero but whose
        // samples are still valid reports querying.
        if (valid) {
            m.state = HostState::Querying;
        } else if (failed) {
            m.state = HostState::Failed;
        } else {
            m.state = host->m_bRunning ? HostState::Connecting : HostState::Stopped;
        }
        // Samples are shared only while valid, so a host that lost its data carries a null
        // pointer, not its last values.
        if (valid) m.samples = host->GetSamples();
        // Several triggers of one rule give a single entry; the linear search in seen keeps the
        // first one in trigger order.
        std::vector<std::string> seen;
        for (const CTrigger& trigger : host->m_arrTriggers) {
            if (std::find(seen.begin(), seen.end(), trigger.m_strRuleId) != seen.end()) continue;
            seen.push_back(trigger.m_strRuleId);
            auto rule = rules.LookupRule(trigger.m_strRuleId);
            // A trigger whose rule id no longer resolves is skipped and gets no entry.
            if (!rule) continue;
            m.firings.push_back({rule->m_strText, host->m_notification.FiringCount(rule->m_strId)});
        }
        result.push_back(std::move(m));
    }
    return result;
}
