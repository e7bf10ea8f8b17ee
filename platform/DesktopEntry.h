#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading and writing the small desktop entry files of the XDG standards (autostart
// entries, application entries, mimeapps.list).

// The value of key in [group], with the string escapes (\s \n \t \r \\) decoded; nullopt when
// the group or key is missing. Localised keys ("Name[de]") are not matched.
std::optional<std::string> DesktopEntryValue(std::string_view text, std::string_view group,
                                             std::string_view key);

// text with key in [group] set to value (or removed when value is nullopt). Other lines are
// kept as they are; a missing group is appended.
std::string DesktopEntryWithValue(std::string_view text, std::string_view group,
                                  std::string_view key, const std::optional<std::string>& value);

// Escapes a value for a desktop entry line (backslash, line breaks, tabs).
std::string DesktopEscapeValue(std::string_view value);

// Quotes one argument of an Exec line: double quotes when it holds a reserved character, with
// '"', '`', '$' and '\' escaped inside them.
std::string DesktopExecQuote(std::string_view argument);

// Splits a decoded Exec value into its arguments, undoing the quoting above.
std::vector<std::string> DesktopExecSplit(std::string_view exec);
