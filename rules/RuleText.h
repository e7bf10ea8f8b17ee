#pragma once

#include <optional>
#include <string>

#include "rules/Rule.h"

// A rule written on the command line, close to its sentence:
//   "CPULOAD above 90% for 10 seconds", "NETRECEIVE above 500kB/s for 1 hour on 2",
//   "DISKFREE below 1GB for 5 minutes on 1", "CPUPROCESSES above 400 for 0 seconds".
// The value is a resource value name, the unit one offered for it, and "on N" the instance
// (0, the aggregate, when left out). Nothing on error, with a reason.
std::optional<CRule> ParseRuleText(const std::string& text, int& instance, std::string& error);
