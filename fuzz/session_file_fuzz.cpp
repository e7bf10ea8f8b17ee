// Arbitrary bytes as a session file: reading must never crash, hang or grow without bound,
// and what it reads must write back to a file that reads the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/SessionFile.h"
#include "support/SessionCollector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SessionCollector first;
    ReadSessionDocument(std::string(reinterpret_cast<const char*>(data), size), first);
    std::vector<const CHost*> hosts;
    for (const auto& host : first.hosts) hosts.push_back(host.get());
    std::string written = kSessionHeader + ComposeSessionDocument(first.rules, hosts);
    SessionCollector second;
    ReadSessionDocument(written, second);
    if (second.rules.size() != first.rules.size() || second.hosts.size() != first.hosts.size()) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < first.rules.size(); ++i) {
        if (!(second.rules[i] == first.rules[i])) __builtin_trap();
    }
    for (std::size_t i = 0; i < first.hosts.size(); ++i) {
        if (!(*second.hosts[i] == *first.hosts[i])) __builtin_trap();
    }
    return 0;
}
