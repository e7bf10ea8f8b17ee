#include "logging/LogRecords.h"

#include <arpa/inet.h>

namespace {

// What inet_addr accepts (its shorthand forms included), except the broadcast address,
// which it cannot tell from its error value.
bool IsDottedAddress(const std::string& text) {
    in_addr address{};
    return !text.empty() && ::inet_aton(text.c_str(), &address) != 0 &&
           address.s_addr != INADDR_NONE;
}

}  // namespace

void NormaliseHostFields(AppLogEntry& entry) {
    if (IsDottedAddress(entry.hostName)) {
        entry.hostAddress = entry.hostName;
        entry.hostName.clear();
    }
    if (!IsDottedAddress(entry.hostAddress)) entry.hostAddress.clear();
}

std::string FormatLogTime(time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
