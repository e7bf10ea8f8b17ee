/*
 * Keeps one open key path over a RegistryStore: Create or Open formats the path and records it,
 * the Write methods change the tree through the store's Modify, and the Read methods work on a
 * tree returned by Load. Every call ends in SetResult, so GetLastResult mirrors the returned code.
 * Each value call needs an earlier successful Create or Open, or it returns ERROR_INVALID_HANDLE.
 */
#include "config/Registry.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

std::string FormatPath(const char* pattern, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures; va_copy is needed because it consumes the list, and the second
    // pass must read it from the start. For example, "%s\\%s" with "A" and "B" needs 3, so the
    // buffer holds 4 with the NUL.
    int needed = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    if (needed < 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), pattern, args);
    return std::string(buffer.data(), static_cast<std::size_t>(needed));
}

}  // namespace

long CRegistry::OpenFormatted(const char* pattern, va_list args, bool create) {
    if (!m_store) m_store = RegistryStore::CurrentUser();
    std::string path = NormalizeKeyPath(FormatPath(pattern ? pattern : "", args));
    long result;
    if (create) {
        result = m_store->Modify([&](RegistryTree& tree) {
            tree.CreateKey(path);
            return ERROR_SUCCESS;
        });
    } else {
        result = m_store->Load().HasKey(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }
    // A failed Open or Create leaves any key opened earlier in place.
    if (result == ERROR_SUCCESS) {
        m_hKey = path;
    }
    return SetResult(result);
}

long CRegistry::Create(RegistryRoot, const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    long result = OpenFormatted(pattern, args, true);
    va_end(args);
    return result;
}

long CRegistry::Open(RegistryRoot, const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    long result = OpenFormatted(pattern, args, false);
    va_end(args);
    return result;
}

long CRegistry::Close() {
    if (!m_hKey) return SetResult(ERROR_INVALID_HANDLE);
    m_hKey.reset();
    return SetResult(ERROR_SUCCESS);
}

long CRegistry::WriteString(const char* name, const std::string& text) {
    if (!m_hKey) return SetResult(ERROR_INVALID_HANDLE);
    // A stored text ends at its first NUL, as a REG_SZ read back would.
    RegValue value{RegKind::String, 0, text.substr(0, text.find('\0'))};
    return SetResult(m_store->Modify([&](RegistryTree& tree) {
        return tree.SetValue(*m_hKey, name ? name : "", value) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    }));
}

long CRegistry::WriteDword(const char* name, uint32_t dword) {
    if (!m_hKey) return SetResult(ERROR_INVALID_HANDLE);
    RegValue value{RegKind::Dword, dword, {}};
    return SetResult(m_store->Modify([&](RegistryTree& tree) {
        return tree.SetValue(*m_hKey, name ? name : "", value) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    }));
}

const RegValue* CRegistry::ReadValue(const RegistryTree& tree, const char* name, RegKind kind) {
    const RegValue* value = tree.FindValue(*m_hKey, name ? name : "");
    if (!value) {
        // Tells a missing value in an existing key (not found) apart from a key that is gone from
        // the store.
        SetResult(tree.HasKey(*m_hKey) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED);
        return nullptr;
    }
    if (value->kind != kind) {
        SetResult(ERROR_INVALID_DATATYPE);
        return nullptr;
    }
    SetResult(ERROR_SUCCESS);
    return value;
}

long CRegistry::ReadString(const char* name, std::string& destination,
                           const std::string& defaultText) {
    destination = defaultText;
    if (!m_hKey) return SetResult(ERROR_INVALID_HANDLE);
    // The tree is held by value, so the pointer ReadValue returns stays valid until this call
    // ends.
    const RegistryTree tree = m_store->Load();
    const RegValue* value = ReadValue(tree, name, RegKind::String);
    if (!value) return m_lResult;
    // The length counts a terminating NUL: 16299 bytes pass, while 16300 give ERROR_MORE_DATA and
    // the default is kept.
    if (value->text.size() + 1 > kMaxStringBytes) return SetResult(ERROR_MORE_DATA);
    destination = value->text;
    return m_lResult;
}

long CRegistry::ReadDword(const char* name, uint32_t& destination, uint32_t defaultValue) {
    destination = defaultValue;
    if (!m_hKey) return SetResult(ERROR_INVALID_HANDLE);
    const RegistryTree tree = m_store->Load();
    if (const RegValue* value = ReadValue(tree, name, RegKind::Dword)) destination = value->dword;
    return m_lResult;
}

long CRegistry::ReadDword(const char* name, int32_t& destination, int32_t defaultValue) {
    uint32_t raw = 0;
    long result = ReadDword(name, raw, static_cast<uint32_t>(defaultValue));
    // The bits are kept as they are: a stored 0xFFFFFFFF reads as -1, and a default of -1
    // round-trips the same way.
    destination = static_cast<int32_t>(raw);
    return result;
}

long CRegistry::Delete(const char* name) {
    if (!m_hKey) return SetResult(ERROR_INVALID_HANDLE);
    std::string valueName = name ? name : "";
    return SetResult(m_store->Modify([&](RegistryTree& tree) {
        if (!tree.DeleteValue(*m_hKey, valueName)) {
            return ERROR_FILE_NOT_FOUND;
        }
        std::string sub = NormalizeKeyPath(*m_hKey + '\\' + valueName);
        // The sub key goes only when it has no sub keys of its own; a missing value returns not
        // found before any key is touched.
        if (tree.HasKey(sub) && !tree.HasSubkeys(sub)) {
            tree.DeleteKey(sub);
        }
        return ERROR_SUCCESS;
    }));
}
