// ParseSystemInfo: the system information sections -> SystemInfo.

#include <string_view>

#include "platform/machine/MachineSnapshot.h"
#include "platform/machine/ProcText.h"

namespace {

// A missing section reads as an empty view, which the Trim and Parse calls below treat like an
// empty file. The view points into raw, so it lives only as long as raw.
std::string_view SectionText(const RawSnapshot& raw, const char* name) {
    auto it = raw.sections.find(name);
    return it == raw.sections.end() ? std::string_view() : std::string_view(it->second);
}

// A line whose key holds any other character, such as "export NAME", is skipped by ProductName.
bool IsKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// An os-release value is a shell word: quoted parts, backslash escapes; unquoted white
// space ends it. Expansions are not performed, as the file format forbids them.
std::string ShellWord(std::string_view text) {
    // quote holds the open quote character or 0, and a single-quoted part copies every byte up to
    // its closing quote. Example: "My OS" x gives My OS, since the space after the closing quote
    // ends the word.
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                out += c;
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            // Inside double quotes a backslash escapes only these; elsewhere it stays.
            if (quote == '"' && std::string_view("$`\"\\").find(next) == std::string_view::npos) {
                out += c;
            } else {
                // Outside quotes any escaped character, and inside double quotes one of $ ` " \,
                // is kept without its backslash. A backslash at the very end falls through and is
                // copied as it is.
                out += next;
                ++i;
            }
        } else if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else {
                out += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (proctext::IsSpace(c)) {
            break;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ProductName(std::string_view osRelease) {
    std::string prettyName, name;
    std::size_t pos = 0;
    std::string_view line;
    // A repeated key replaces the earlier value, because each match overwrites the string.
    while (proctext::NextLine(osRelease, pos, line)) {
        line = proctext::Trim(line);
        std::size_t equals = line.find('=');
        // Lines without '=' and comment lines are ignored. The line is not empty here because it
        // holds '=', so line[0] is valid.
        if (equals == std::string_view::npos || line[0] == '#') {
            continue;
        }
        std::string_view key = line.substr(0, equals);
        bool validKey = !key.empty();
        for (char c : key) {
            validKey = validKey && IsKeyChar(c);
        }
        if (!validKey) {
            continue;
        }
        if (key == "PRETTY_NAME") {
            prettyName = ShellWord(line.substr(equals + 1));
        } else if (key == "NAME") {
            name = ShellWord(line.substr(equals + 1));
        }
    }
    // os-release(5): both default to "Linux".
    if (!prettyName.empty()) {
        return prettyName;
    }
    return name.empty() ? "Linux" : name;
}

}  // namespace

SystemInfo ParseSystemInfo(const RawSnapshot& raw) {
    SystemInfo info;
    // productName is set only when an os-release section came back; otherwise it keeps the
    // SystemInfo default.
    if (raw.sections.count(section::kOsRelease)) {
        info.productName = ProductName(SectionText(raw, section::kOsRelease));
    }
    info.kernelRelease = proctext::Trim(SectionText(raw, section::kKernelRelease));
    info.kernelVersion = proctext::Trim(SectionText(raw, section::kKernelVersion));
    info.biosDate = proctext::Trim(SectionText(raw, section::kBiosDate));
    // Seconds since 1970; "0", "-" or nothing where the file system keeps no birth time.
    auto birth = proctext::ParseI64(proctext::Trim(SectionText(raw, section::kRootBirth)));
    // A zero, negative or unparsable birth time leaves installTime at its default.
    if (birth && *birth > 0) {
        info.installTime = *birth;
    }
    // A missing, unparsable or zero value keeps the fallback, so clockTicks and pageSize never
    // become 0 from a bad reading.
    auto positive = [&](const char* name, uint64_t fallback) {
        auto value = proctext::ParseU64(proctext::Trim(SectionText(raw, name)));
        return value && *value > 0 ? *value : fallback;
    };
    info.clockTicks = positive(section::kClockTicks, info.clockTicks);
    info.pageSize = positive(section::kPageSize, info.pageSize);
    return info;
}
