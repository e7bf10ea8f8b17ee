#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/HostSamples.h"

class CHost;
class IRuleLookup;

// Where a host's collector stands, as the metrics report it.
enum class HostState { Connecting, Querying, Failed, Stopped };
const char* HostStateName(HostState state);

// What the metrics show of one host: copied on the thread that owns the hosts, so the
// metrics server never touches a host that may change or go away meanwhile.
struct HostMetrics {
    std::string host, address;
    HostState state = HostState::Stopped;
    // The published samples (immutable); null while the host has none valid.
    std::shared_ptr<const CHostSamples> samples;
    struct Firings {
        std::string rule;  // the rule's sentence
        uint64_t count = 0;
    };
    std::vector<Firings> firings;  // one per rule assigned to the host
};

// The hosts' state now. Called on the thread that owns the hosts and their rules.
std::vector<HostMetrics> TakeHostMetrics(const std::vector<CHost*>& hosts,
                                         const IRuleLookup& rules);
