#include "platform/HostName.h"

#include <algorithm>

std::string SplitHostPort(const std::string& entered, int& port) {
    port = 0;
    const auto colon = entered.find(':');
    if (colon == std::string::npos || entered.find(':', colon + 1) != std::string::npos) {
        return entered;
    }
    const std::string digits = entered.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return entered;
    }
    const int value = std::stoi(digits);
    if (value < 1 || value > 65535) return entered;
    port = value;
    return entered.substr(0, colon);
}
