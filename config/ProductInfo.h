#pragma once

// Program identity, used for the settings paths, message captions and shell integration.
inline constexpr const char* kProductName = "Orvane";
inline constexpr const char* kCompanyKey = "Quenbury";
inline constexpr const char* kProgramVersion = "1.0.1";
inline constexpr const char* kSessionExtension = ".orv";
inline constexpr const char* kFileTypeId = "OrvaneFile";
inline constexpr const char* kFileTypeDescription = "Orvane File";
inline constexpr const char* kAutostartName = "Orvane";

// How the file type and the program are known to the desktop.
inline constexpr const char* kSessionMimeType = "application/x-orvane-session";
inline constexpr const char* kDesktopFileName = "orvane.desktop";
