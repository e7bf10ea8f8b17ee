#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// Host passwords kept by the desktop's secret service, keyed by host and user. Calls block on
// the session bus; make them from one thread (the user-interface thread).
class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    // False when the service did not keep it (locked collection, refused prompt, gone away).
    virtual bool Store(const std::string& host, const std::string& user,
                       const std::string& password) = 0;
    virtual std::optional<std::string> Lookup(const std::string& host, const std::string& user) = 0;
    virtual bool Remove(const std::string& host, const std::string& user) = 0;
};

// The secret service of the user's desktop session, or null when none answers (no session
// bus, or no service on it). Never starts a bus of its own.
std::unique_ptr<ISecretStore> OpenSecretService();
