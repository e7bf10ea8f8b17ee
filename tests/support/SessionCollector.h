/*
 * Stands in for a session while a session file is read: rules are copied into rules, and hosts are
 * set up and owned by hosts. The returned reference stays valid as the vector grows because
 * unique_ptr keeps each host at one address.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session/SessionFile.h"

// Collects what a session file holds, as a session would.
struct SessionCollector : ISessionReader {
    void AddRule(const CRule& rule) override { rules.push_back(rule); }
    CHost& AddHost(const std::string& host, const std::string& user,
                   const std::string& storedPassword, bool login) override {
        hosts.push_back(std::make_unique<CHost>());
        hosts.back()->Setup(host, user, storedPassword, login, true);
        return *hosts.back();
    }
    std::vector<CRule> rules;
    std::vector<std::unique_ptr<CHost>> hosts;
};
