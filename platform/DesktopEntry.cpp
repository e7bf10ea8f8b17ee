/*
 * Reads and edits desktop entry text line by line without a full parser. SplitLines tags every
 * line with the group header above it. DesktopEntryValue and DesktopEntryWithValue match key lines
 * within one group through IsKeyLine, decoding values with Unescape and encoding them with
 * DesktopEscapeValue. DesktopExecQuote and DesktopExecSplit are the matching pair for Exec
 * arguments.
 */
#include "platform/DesktopEntry.h"

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // '\r' is trimmed only at the end, so files with CRLF line ends match the same keys.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            // An unknown escape such as "\x" is kept as it stands, and so is a backslash at the
            // very end.
            default:
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

struct Line {
    std::string_view text;
    std::string_view group;  // group the line belongs to ("" before the first header)
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::string_view group;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t eol = text.find('\n', start);
        // An empty text yields no lines; a last line without '\n' runs to the end of the text.
        std::string_view line = text.substr(start, eol == text.npos ? text.npos : eol - start);
        start = eol == text.npos ? text.size() : eol + 1;
        std::string_view trimmed = Trim(line);
        if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
            // The header line gets the group it opens, so it counts as inside that group.
            group = trimmed.substr(1, trimmed.size() - 2);
        }
        lines.push_back({line, group});
    }
    return lines;
}

bool IsKeyLine(std::string_view line, std::string_view key, std::string_view* value) {
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == '[')
        return false;
    auto eq = trimmed.find('=');
    // Spaces around the key and '=' are ignored, so "Name = x" matches key "Name" while
    // "Name[de]=x" does not.
    if (eq == trimmed.npos || Trim(trimmed.substr(0, eq)) != key)
        return false;
    if (value)
        *value = Trim(trimmed.substr(eq + 1));
    return true;
}

}  // namespace

std::optional<std::string> DesktopEntryValue(std::string_view text, std::string_view group,
                                             std::string_view key) {
    for (const Line& line : SplitLines(text)) {
        std::string_view value;
        // The first matching line wins; later duplicates are not read.
        if (line.group == group && IsKeyLine(line.text, key, &value)) {
            return Unescape(value);
        }
    }
    return std::nullopt;
}

std::string DesktopEntryWithValue(std::string_view text, std::string_view group,
                                  std::string_view key, const std::optional<std::string>& value) {
    std::vector<Line> lines = SplitLines(text);
    std::string newLine;
    if (value) {
        newLine = std::string(key) + '=' + DesktopEscapeValue(*value);
    }
    std::string out;
    // For removal, done starts true, so no line is ever added.
    bool done = !value.has_value(), sawGroup = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        bool inGroup = line.group == group;
        sawGroup = sawGroup || inGroup;
        if (inGroup && IsKeyLine(line.text, key, nullptr)) {
            if (!done) {
                out += newLine + '\n';
                done = true;
            }
            continue;  // the old line (and any duplicate) goes
        }
        out += line.text;
        out += '\n';
        // Inserting after the group's last line keeps the key inside it: "[A]\nx=1\n[B]" with y=2
        // for A gives "[A]\nx=1\ny=2\n[B]\n".
        bool groupEndsHere = inGroup && (i + 1 == lines.size() || lines[i + 1].group != group);
        if (groupEndsHere && !done) {
            out += newLine + '\n';
            done = true;
        }
    }
    if (!done) {
        // A blank line separates the appended group from the text before it, unless the text
        // already ends in one.
        if (!out.empty() && out.substr(out.size() - 2) != "\n\n")
            out += '\n';
        if (!sawGroup)
            out += '[' + std::string(group) + "]\n";
        out += newLine + '\n';
    }
    return out;
}

std::string DesktopEscapeValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string DesktopExecQuote(std::string_view argument) {
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument is quoted as "" so that it survives DesktopExecSplit.
    if (!argument.empty() && argument.find_first_of(kReserved) == argument.npos) {
        return std::string(argument);
    }
    std::string out = "\"";
    for (char c : argument) {
        // Inside double quotes only these four are escaped; the other reserved characters are
        // literal there.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::vector<std::string> DesktopExecSplit(std::string_view exec) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            // A backslash takes the next character as it is, undoing DesktopExecQuote's escapes.
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArg)
                args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            // Setting inArg on a quote too is what keeps "" as an empty argument.
            inArg = true;
            if (c == '"') {
                quoted = true;
            } else {
                current += c;
            }
        }
    }
    if (inArg)
        args.push_back(std::move(current));
    return args;
}
