#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/RegistryStore.h"
#include "platform/WinError.h"

// Root keys. Only the current user's tree is kept by this program; the machine-wide trees of
// other hosts are answered by the machine source instead.
enum class RegistryRoot { CurrentUser };
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;

// A wrapper around one open key. Constructing it opens nothing and destroying it does not
// close the key. Every operation stores its result (0 or a Windows error code) as the last
// result and returns it. Used from one thread at a time; the store behind it may be shared.
class CRegistry {
public:
    CRegistry() = default;
    // A store other than the current user's (tests, tools).
    explicit CRegistry(RegistryStore store) : m_store(std::move(store)) {}

    // Formats the path printf-style and opens it, creating missing keys.
    long Create(RegistryRoot root, const char* pattern, ...) __attribute__((format(printf, 3, 4)));
    // Formats the path and opens an existing key.
    long Open(RegistryRoot root, const char* pattern, ...) __attribute__((format(printf, 3, 4)));
    long Close();

    long WriteString(const char* name, const std::string& text);
    long WriteDword(const char* name, uint32_t value);
    // On any failure (value missing or of the other kind, text of 16300 bytes or more with
    // its terminating NUL counted, key not open) the destination becomes the default.
    long ReadString(const char* name, std::string& destination, const std::string& defaultText);
    long ReadDword(const char* name, uint32_t& destination, uint32_t defaultValue);
    long ReadDword(const char* name, int32_t& destination, int32_t defaultValue);
    // Deletes the value; only when that succeeded, also a sub key of the same name.
    long Delete(const char* name);

    long GetLastResult() const { return m_lResult; }
    bool IsOpen() const { return m_hKey.has_value(); }

    static constexpr std::size_t kMaxStringBytes = 16300;

private:
    long OpenFormatted(const char* pattern, va_list args, bool create);
    // The open key's value in tree when it exists with that kind; sets the last result.
    const RegValue* ReadValue(const RegistryTree& tree, const char* name, RegKind kind);
    long SetResult(long result) { return m_lResult = result; }

    std::optional<RegistryStore> m_store;
    std::optional<std::string> m_hKey;  // path of the open key
    long m_lResult = ERROR_SUCCESS;
};
