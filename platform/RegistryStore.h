#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// The current user's key tree (keys holding named DWORD and text values), kept in one text
// file. Readers load the file as it stands; every change is a read-modify-write under an
// exclusive lock on a companion lock file, so several threads and processes can write at once
// without losing each other's changes, and the file is replaced atomically.

enum class RegKind : uint32_t { String = 1, Dword = 4 };  // REG_SZ, REG_DWORD

struct RegValue {
    RegKind kind = RegKind::String;
    uint32_t dword = 0;
    std::string text;

    bool operator==(const RegValue&) const = default;
};

// Key paths are names joined by '\'; empty names are dropped ("A\\B\" is "A\B").
std::string NormalizeKeyPath(std::string_view path);

class RegistryTree {
public:
    bool HasKey(const std::string& path) const;
    bool HasSubkeys(const std::string& path) const;
    // Creates the key and its missing parents.
    void CreateKey(const std::string& path);
    const RegValue* FindValue(const std::string& path, const std::string& name) const;
    // False when the key does not exist.
    bool SetValue(const std::string& path, const std::string& name, RegValue value);
    bool DeleteValue(const std::string& path, const std::string& name);
    // Removes a key without subkeys; false when it is missing or still has subkeys.
    bool DeleteKey(const std::string& path);

    std::string Serialize() const;
    // Reads what can be read; damaged is set when any part of the text could not be (a
    // truncated file, binary garbage, lines of unknown form).
    static RegistryTree Parse(std::string_view text, bool& damaged);

    bool operator==(const RegistryTree&) const = default;

private:
    std::map<std::string, std::map<std::string, RegValue>> m_keys;
};

class RegistryStore {
public:
    explicit RegistryStore(std::string path) : m_strPath(std::move(path)) {}

    // The store of the current user: $XDG_CONFIG_HOME/Orvane/registry.reg, looked up on
    // every call so that a changed environment (tests) takes effect.
    static RegistryStore CurrentUser();

    const std::string& Path() const { return m_strPath; }

    // The tree as the file holds it now; empty when the file is missing or unreadable.
    RegistryTree Load() const;

    // Applies change to the current tree under the cross-process lock and writes the result
    // when change returns 0 and altered the tree. A damaged file is first kept aside (renamed
    // with a ".damaged-<time>" suffix) so that nothing is overwritten silently. Returns change's
    // result, or a Windows error code when the file could not be locked or written.
    long Modify(const std::function<long(RegistryTree&)>& change) const;

    static constexpr std::size_t kMaxFileBytes = 16u << 20;

private:
    std::string m_strPath;
};
