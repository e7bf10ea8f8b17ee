/*
 * Splits and reads /proc text through a cursor: each Next* call takes a position by reference,
 * returns a view into the caller's text and leaves the position after what it read, so the text
 * must outlive every returned view. Numbers are read by the Parse* functions, which accept only
 * the whole text as digits. Mount lines are split into views by the token reader, and their paths
 * are decoded separately with DecodeOctalEscapes.
 */
#include "platform/machine/ProcText.h"

#include <charconv>

namespace proctext {

std::optional<uint64_t> ParseU64(std::string_view text) {
    // A leading '+', space or '-' fails here before from_chars runs.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Trailing bytes ("12x") leave ptr short of end; overflow sets ec.
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> ParseI64(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // "-" and "--1" fail the digit check, and from_chars is then given the full text, sign
    // included.
    const bool negative = text[0] == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits[0] < '0' || digits[0] > '9') {
        return std::nullopt;
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint64_t> ParseCanonicalU64(std::string_view text) {
    // "0" passes, "07" fails.
    if (text.size() > 1 && text[0] == '0') {
        return std::nullopt;
    }
    return ParseU64(text);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view NextField(std::string_view text, std::size_t& pos) {
    // "  ab cd" from pos 0 gives "ab" and leaves pos at 4.
    while (pos < text.size() && IsSpace(text[pos])) {
        ++pos;
    }
    const std::size_t start = pos;
    while (pos < text.size() && !IsSpace(text[pos])) {
        ++pos;
    }
    return text.substr(start, pos - start);
}

std::string_view NextToken(std::string_view text, std::size_t& pos, char separator) {
    // Runs of the separator count as one, so an empty result means only the end of text.
    while (pos < text.size() && text[pos] == separator) {
        ++pos;
    }
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != separator) {
        ++pos;
    }
    return text.substr(start, pos - start);
}

bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
    if (pos >= text.size()) {
        return false;
    }
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
        end = text.size();
    }
    line = text.substr(pos, end - pos);
    // The position can pass size by one after a last line without '\n'; the next call's check
    // stops there, and a final '\n' yields no empty line.
    pos = end + 1;
    return true;
}

std::string DecodeOctalEscapes(std::string_view text) {
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Three octal digits at most 0377, so the value fits one byte.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            isOctal(text[i + 2]) && isOctal(text[i + 3])) {
            // "\040" gives 0*64 + 4*8 + 0 = 32, a space; a backslash without three such digits, as
            // in "\8", is copied as it is.
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool ParseMountLine(std::string_view line, MountLine& out) {
    // id parent major:minor root mount-point options [optional fields...] - type source super.
    // Only spaces separate: the kernel escapes space, tab, newline and backslash in paths, but
    // other control bytes pass as they are.
    std::size_t pos = 0;
    std::string_view fields[6];
    for (std::string_view& field : fields) {
        field = NextToken(line, pos, ' ');
        if (field.empty()) {
            return false;
        }
    }
    // Optional fields vary in number, so they are skipped up to "-"; a line without it fails.
    for (;;) {
        std::string_view field = NextToken(line, pos, ' ');
        if (field.empty()) {
            return false;
        }
        if (field == "-") {
            break;
        }
    }
    out.majorMinor = fields[2];
    out.mountPoint = fields[4];
    out.fsType = NextToken(line, pos, ' ');
    out.source = NextToken(line, pos, ' ');
    // An empty type with no source also fails here.
    return !out.source.empty();
}

}  // namespace proctext
