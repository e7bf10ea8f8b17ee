#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small readers for the text formats of /proc and /sys, shared by the parsers and the local
// reader. The text may come from another machine: every function accepts any bytes.
namespace proctext {

// The whole text as a decimal number; nullopt for anything else, a sign, or overflow.
std::optional<uint64_t> ParseU64(std::string_view text);
// As ParseU64 with an optional '-'.
std::optional<int64_t> ParseI64(std::string_view text);
// A decimal number without leading zeros ("0" itself allowed), as the kernel writes ids.
std::optional<uint64_t> ParseCanonicalU64(std::string_view text);

bool IsSpace(char c);
std::string_view Trim(std::string_view text);

// The next field separated by white space, starting at pos; empty at the end.
std::string_view NextField(std::string_view text, std::size_t& pos);
// The next field separated by one kind of byte only.
std::string_view NextToken(std::string_view text, std::size_t& pos, char separator);
// The next line without its '\n'; false at the end of text.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line);

// Decodes the kernel's "\ooo" escapes of mount table fields; other bytes pass unchanged.
std::string DecodeOctalEscapes(std::string_view text);

// One line of /proc/self/mountinfo; mount point and source keep their escapes.
struct MountLine {
    std::string_view majorMinor;  // "8:1"
    std::string_view mountPoint;
    std::string_view fsType;
    std::string_view source;
};
bool ParseMountLine(std::string_view line, MountLine& out);
// A file system on a block device: its source is a device file.
inline bool IsBlockDeviceSource(std::string_view source) {
    return source.substr(0, 5) == "/dev/";
}

}  // namespace proctext
