#pragma once

#include <string>

#include "platform/machine/MachineSnapshot.h"

// The four texts of a host's system panel, made from what its machine reports.
struct SystemTexts {
    int major = 0, minor = 0;  // kernel version numbers
    std::string name;          // product name, "Debian GNU/Linux 12 (bookworm)"
    std::string version;       // "6.1.0-18-amd64 (#1 SMP PREEMPT_DYNAMIC ...)"
    std::string installDate;   // "Monday, January 1, 2024 (10:00:00)", empty when unknown
    std::string biosDate;      // "Monday, March 4, 2024", empty when unknown
};

SystemTexts MakeSystemTexts(const SystemInfo& info);

// "MM/DD/YY" or "MM/DD/YYYY" as local midnight; two-digit years above 69 are 19xx, the
// others 20xx. False for any other text.
bool ParseBiosDate(const std::string& text, time_t& date);
