/*
 * Stores a key tree of named DWORD and text values as a text file: a header line, then for each
 * key a "[path]" line followed by "name"=value lines, then an end line. RegistryTree keeps a
 * sorted map from normalized path to its values, so Serialize writes keys and values in sorted
 * order and Parse rebuilds the map, keeping what it can read and flagging damage. RegistryStore
 * ties a tree to a file: Load only reads, while Modify locks, rereads, applies a change and writes
 * back, so each change starts from what other writers left.
 */
#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/AtomicFile.h"
#include "platform/WinError.h"
#include "platform/XdgDirs.h"

namespace {

constexpr std::string_view kHeader = "; Orvane settings store, format 1";
constexpr std::string_view kEnd = "; end";

void AppendQuoted(std::string& out, std::string_view text) {
    // Quote, backslash, CR, LF and tab become two-character escapes and other control bytes \xNN
    // in lower-case hex; bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at pos (which must hold '"'); moves pos past the closing quote.
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    // On failure out holds a partial text, which every caller here discards.
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size()) {
            return false;
        }
        switch (line[pos]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Both hex digits must lie inside the line, so a "\x0" at the end fails rather
                // than reading past it.
                if (pos + 2 >= line.size())
                    return false;
                int hi = HexDigit(line[pos + 1]), lo = HexDigit(line[pos + 2]);
                if (hi < 0 || lo < 0)
                    return false;
                out += static_cast<char>(hi * 16 + lo);
                pos += 2;
                break;
            }
            default:
                return false;
        }
    }
    // Running off the line without a closing quote means the text was cut short.
    return false;
}

// Key lines are "[path]" with '%', ']' and control bytes percent-encoded.
std::string EncodeKeyPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // Encoding ']' makes the key line's last ']' always its closer, and encoding '%' keeps
        // decoding unambiguous: "a]b%" becomes "a%5Db%25".
        if (c < 0x20 || c == 0x7f || c == '%' || c == ']') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool DecodeKeyPath(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool ParseDword(std::string_view text, uint32_t& out) {
    // At most eight hex digits, so the value always fits 32 bits; "0000000a" gives 10.
    if (text.empty() || text.size() > 8)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    out = value;
    return true;
}

// One value line: "name"=dword:0000000a or "name"="text".
bool ParseValueLine(std::string_view line, std::string& name, RegValue& value) {
    std::size_t pos = 0;
    if (!ReadQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=') {
        return false;
    }
    ++pos;
    constexpr std::string_view kDword = "dword:";
    if (line.substr(pos, kDword.size()) == kDword) {
        value.kind = RegKind::Dword;
        value.text.clear();
        // The digits must run to the end of the line, since ParseDword rejects any trailing byte.
        return ParseDword(line.substr(pos + kDword.size()), value.dword);
    }
    value.kind = RegKind::String;
    value.dword = 0;
    // Anything after the closing quote makes the line malformed.
    return ReadQuoted(line, pos, value.text) && pos == line.size();
}

}  // namespace

std::string NormalizeKeyPath(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    // Using <= lets an empty final part after a trailing separator be seen and dropped; e.g.
    // "\A\\B\" yields parts "", "A", "", "B", "" and so "A\B".
    while (start <= path.size()) {
        std::size_t sep = path.find('\\', start);
        std::string_view part =
            path.substr(start, sep == std::string_view::npos ? path.npos : sep - start);
        if (!part.empty()) {
            if (!out.empty())
                out += '\\';
            out += part;
        }
        if (sep == std::string_view::npos)
            break;
        start = sep + 1;
    }
    return out;
}

bool RegistryTree::HasKey(const std::string& path) const {
    // The empty path is the root, which exists without being stored in m_keys.
    return path.empty() || m_keys.count(path) != 0;
}

bool RegistryTree::HasSubkeys(const std::string& path) const {
    std::string prefix = path.empty() ? std::string() : path + '\\';
    auto it = m_keys.upper_bound(path);
    return it != m_keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

void RegistryTree::CreateKey(const std::string& path) {
    // Each prefix ending before a separator is added as a parent: "A\B\C" adds "A", "A\B" and then
    // "A\B\C". try_emplace leaves keys that already exist, and their values, untouched.
    for (std::size_t sep = path.find('\\'); sep != std::string::npos;
         sep = path.find('\\', sep + 1)) {
        m_keys.try_emplace(path.substr(0, sep));
    }
    if (!path.empty()) {
        m_keys.try_emplace(path);
    }
}

const RegValue* RegistryTree::FindValue(const std::string& path, const std::string& name) const {
    auto key = m_keys.find(path);
    if (key == m_keys.end())
        return nullptr;
    auto value = key->second.find(name);
    // The pointer refers into the tree and stays valid only while that value exists.
    return value == key->second.end() ? nullptr : &value->second;
}

bool RegistryTree::SetValue(const std::string& path, const std::string& name, RegValue value) {
    auto key = m_keys.find(path);
    if (key == m_keys.end())
        return false;
    // An existing value of the same name is replaced, whatever its kind.
    key->second[name] = std::move(value);
    return true;
}

bool RegistryTree::DeleteValue(const std::string& path, const std::string& name) {
    auto key = m_keys.find(path);
    return key != m_keys.end() && key->second.erase(name) != 0;
}

bool RegistryTree::DeleteKey(const std::string& path) {
    // The root is never deleted, and a key with subkeys is refused so no child is left without its
    // parent.
    if (path.empty() || HasSubkeys(path))
        return false;
    return m_keys.erase(path) != 0;
}

std::string RegistryTree::Serialize() const {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [path, values] : m_keys) {
        out += "\n[";
        out += EncodeKeyPath(path);
        out += "]\n";
        for (const auto& [name, value] : values) {
            AppendQuoted(out, name);
            out += '=';
            if (value.kind == RegKind::Dword) {
                char buf[16];
                // Eight lower-case hex digits, the form ParseDword reads back.
                std::snprintf(buf, sizeof buf, "dword:%08x", value.dword);
                out += buf;
            } else {
                AppendQuoted(out, value.text);
            }
            out += '\n';
        }
    }
    out += '\n';
    out += kEnd;
    out += '\n';
    return out;
}

RegistryTree RegistryTree::Parse(std::string_view text, bool& damaged) {
    RegistryTree tree;
    damaged = false;
    bool sawHeader = false, sawEnd = false;
    const std::string* currentKey = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t eol = text.find('\n', start);
        std::string_view line = text.substr(start, eol == text.npos ? text.npos : eol - start);
        start = eol == text.npos ? text.size() : eol + 1;
        // Stripping CR lets files with CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line == kHeader) {
            sawHeader = true;
            continue;
        }
        if (line == kEnd) {
            sawEnd = true;
            continue;
        }
        if (line.front() == ';')
            continue;
        sawEnd = false;  // content after an end marker: the marker was not the end
        if (line.front() == '[' && line.back() == ']') {
            std::string path;
            // A key line that does not decode clears currentKey, so its value lines count as
            // damage instead of landing in the previous key.
            if (!DecodeKeyPath(line.substr(1, line.size() - 2), path)) {
                damaged = true;
                currentKey = nullptr;
                continue;
            }
            path = NormalizeKeyPath(path);
            tree.CreateKey(path);
            currentKey = &tree.m_keys.find(path)->first;
            continue;
        }
        std::string name;
        RegValue value;
        // Value lines before any key line, or under an undecodable one, are skipped as damage
        // while later lines are still read.
        if (currentKey == nullptr || !ParseValueLine(line, name, value)) {
            damaged = true;
            continue;
        }
        // A name repeated within a key keeps the last value read.
        tree.m_keys[*currentKey][name] = std::move(value);
    }
    // A missing header or end marker flags the text, which catches a file cut short after its last
    // complete key.
    if (!sawHeader || !sawEnd)
        damaged = true;
    return tree;
}

RegistryStore RegistryStore::CurrentUser() {
    return RegistryStore(XdgDirs::FromEnvironment().configHome + "/Orvane/registry.reg");
}

RegistryTree RegistryStore::Load() const {
    auto text = ReadWholeFile(m_strPath, kMaxFileBytes);
    if (!text)
        return {};
    bool damaged = false;
    return RegistryTree::Parse(*text, damaged);
}

long RegistryStore::Modify(const std::function<long(RegistryTree&)>& change) const {
    if (!MakeDirectories(ParentDirectory(m_strPath), 0700)) {
        return ERROR_ACCESS_DENIED;
    }
    std::string lockPath = m_strPath + ".lock";
    // The lock is taken on a separate file that is not removed here, so the store itself can be
    // renamed and replaced while writers stay serialized.
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        return ERROR_ACCESS_DENIED;
    }
    // The wait is retried when a signal interrupts it.
    while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }

    bool exists = ::access(m_strPath.c_str(), F_OK) == 0;
    auto text = ReadWholeFile(m_strPath, kMaxFileBytes);
    // An existing file that cannot be read counts as damaged, so it is moved aside rather than
    // replaced by a tree built from nothing; a missing file starts an empty tree with no damage.
    bool damaged = exists;
    RegistryTree tree;
    if (text) {
        tree = RegistryTree::Parse(*text, damaged);
    }
    // The copy lets an unchanged tree skip the write, so a change that alters nothing never
    // touches the file.
    RegistryTree before = tree;
    long result = change(tree);
    if (result == ERROR_SUCCESS && !(tree == before)) {
        if (damaged) {
            char stamp[32];
            std::time_t now = std::time(nullptr);
            std::tm tmNow{};
            ::localtime_r(&now, &tmNow);
            // The suffix is the local time to the second, year first.
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tmNow);
            std::string aside = m_strPath + ".damaged-" + stamp;
            if (::rename(m_strPath.c_str(), aside.c_str()) != 0) {
                // When the damaged file cannot be moved aside, nothing is written and its content
                // stays in place.
                result = ERROR_CANTWRITE;
            }
        }
        if (result == ERROR_SUCCESS && !WriteFileAtomically(m_strPath, tree.Serialize(), 0600)) {
            result = ERROR_CANTWRITE;
        }
    }
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
    return result;
}
