#pragma once

#include <cstdint>

// Status values of the counter interface, with the values callers compare against.
using PDH_STATUS = uint32_t;

inline constexpr PDH_STATUS PDH_CSTATUS_VALID_DATA = 0x00000000;
inline constexpr PDH_STATUS PDH_CSTATUS_NO_MACHINE = 0x800007D0;
inline constexpr PDH_STATUS PDH_CSTATUS_NO_INSTANCE = 0x800007D1;
inline constexpr PDH_STATUS PDH_MORE_DATA = 0x800007D2;
inline constexpr PDH_STATUS PDH_NO_DATA = 0x800007D5;
inline constexpr PDH_STATUS PDH_CALC_NEGATIVE_TIMEBASE = 0x800007D7;
inline constexpr PDH_STATUS PDH_CANNOT_SET_DEFAULT_REALTIME_DATASOURCE = 0x800007DC;
inline constexpr PDH_STATUS PDH_CSTATUS_NO_OBJECT = 0xC0000BB8;
inline constexpr PDH_STATUS PDH_CSTATUS_NO_COUNTER = 0xC0000BB9;
inline constexpr PDH_STATUS PDH_INVALID_HANDLE = 0xC0000BBC;
inline constexpr PDH_STATUS PDH_INVALID_ARGUMENT = 0xC0000BBD;
inline constexpr PDH_STATUS PDH_CSTATUS_BAD_COUNTERNAME = 0xC0000BC0;
inline constexpr PDH_STATUS PDH_CANNOT_CONNECT_MACHINE = 0xC0000BC3;
inline constexpr PDH_STATUS PDH_INVALID_PATH = 0xC0000BC4;
inline constexpr PDH_STATUS PDH_INVALID_DATA = 0xC0000BC6;

// A status whose four top bits are zero is success. With minor errors ignored, the warnings
// from PDH_MORE_DATA to PDH_CANNOT_SET_DEFAULT_REALTIME_DATASOURCE count as success too.
inline bool PdhSucceeded(PDH_STATUS status, bool ignoreMinorErrors) {
    if ((status & 0xF0000000u) == 0) return true;
    return ignoreMinorErrors && status >= PDH_MORE_DATA &&
           status <= PDH_CANNOT_SET_DEFAULT_REALTIME_DATASOURCE;
}
