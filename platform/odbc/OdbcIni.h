#pragma once

#include <odbcinst.h>

#include <mutex>
#include <string>

#include "platform/odbc/OdbcConnection.h"

// Shared by the files that read and write unixODBC's profile files; not for other callers.

// unixODBC keeps the choice between user and system files in one process-wide setting.
std::mutex& OdbcIniMutex();

// Points unixODBC's profile calls at one kind of file until the scope ends; hold OdbcIniMutex.
class ConfigModeScope {
public:
    explicit ConfigModeScope(UWORD mode) {
        if (!SQLGetConfigMode(&m_old)) m_old = ODBC_BOTH_DSN;
        SQLSetConfigMode(mode);
    }
    ~ConfigModeScope() { SQLSetConfigMode(m_old); }
    ConfigModeScope(const ConfigModeScope&) = delete;
    ConfigModeScope& operator=(const ConfigModeScope&) = delete;

private:
    UWORD m_old = ODBC_BOTH_DSN;
};

// One entry of a section of odbc.ini in the current mode; empty when missing.
std::string OdbcProfileString(const std::string& section, const char* key);

// The installer's own error records after what.
OdbcResult OdbcInstallerFailure(const std::string& what);
