#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

// An event of a host's activity log on its way to the APPLOG table.
struct AppLogEntry {
    time_t time = 0;  // when it was queued
    std::string hostName;
    std::string hostAddress;
    int32_t level = 0;
    std::string message;
};

// The REPORTLOG value columns, in table order.
enum ReportValue {
    RV_CPULOAD,
    RV_CPUTHREADS,
    RV_CPUPROCESSES,
    RV_DISKREAD,
    RV_DISKWRITE,
    RV_DISKFREE,
    RV_MEMUSED,
    RV_MEMPAGES,
    RV_MEMPAGEFILE,
    RV_NETSEND,
    RV_NETRECEIVE,
    RV_NETLINK,
    RV_COUNT
};
using ReportValues = std::array<uint64_t, RV_COUNT>;

// One host's current values on their way to the REPORTLOG table.
struct ReportLogEntry {
    time_t time = 0;
    std::string hostName;
    std::string hostAddress;
    ReportValues values{};
};

// A host known by its address alone has it in the address field and an empty name; an
// address that is not a dotted IPv4 address (255.255.255.255 included) is left empty.
void NormaliseHostFields(AppLogEntry& entry);

// Local time as the tables keep it: "2026-12-13 08:05:09".
std::string FormatLogTime(time_t time);
