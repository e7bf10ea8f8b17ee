#pragma once

// The system error codes the settings store reports, with their Windows values, so that callers
// compare results exactly as the rest of the program expects.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_MORE_DATA = 234;
inline constexpr long ERROR_CANTWRITE = 1013;
inline constexpr long ERROR_KEY_DELETED = 1018;
inline constexpr long ERROR_KEY_HAS_CHILDREN = 1020;
inline constexpr long ERROR_INVALID_DATATYPE = 1804;
