#pragma once

// A higher number is more detail. <syslog.h> defines macros with some of these names;
// keep it out of files that include this one.
enum LogLevel : int {
    LOG_ERROR = 0,
    LOG_WARNING = 1,
    LOG_INFO = 2,
    LOG_DEBUG = 3,
};

// Names shown in log lists: "Error", "Warning", "Info", "Debug"; "" for an unknown level.
constexpr const char* LogLevelName(int nLevel) {
    constexpr const char* NAMES[] = {"Error", "Warning", "Info", "Debug"};
    return nLevel >= LOG_ERROR && nLevel <= LOG_DEBUG ? NAMES[nLevel] : "";
}

// Names shown in the level combo boxes: "Error", "Warn", "Info", "Debug"; "" for an unknown level.
constexpr const char* LogLevelShortName(int nLevel) {
    constexpr const char* NAMES[] = {"Error", "Warn", "Info", "Debug"};
    return nLevel >= LOG_ERROR && nLevel <= LOG_DEBUG ? NAMES[nLevel] : "";
}
