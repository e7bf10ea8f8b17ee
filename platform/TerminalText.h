#pragma once

#include <string>
#include <string_view>

// Outside text (host names, process names, system texts, log entries) made safe to print on a
// terminal: control characters are written as escapes ("\e", "\n", "\x07", "\u009b"), so a
// hostile name can neither rewrite the screen nor split a line. Other text is unchanged.
std::string TerminalText(std::string_view text);
