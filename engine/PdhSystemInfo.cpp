// The remote system texts: product, version, install and firmware dates.
#include <cstdio>
#include <cstdlib>

#include "engine/Pdh.h"
#include "engine/SystemTexts.h"
#include "engine/ValueFormat.h"

// Fetches the remote machine's system information through the connection and, on success, stores
// the version numbers and the name, version, install and firmware date texts made from it under
// m_textMutex. A failed fetch keeps its status in m_pdhStatus, logs the connection's error text
// and returns -1.
int CPDH::SetupWindowsVariables() {
    m_log.LogDebug("CPDH::SetupWindowsVariables()");
    SystemInfo info;
    PDH_STATUS status = m_pdh->FetchSystemInfo(info);
    m_pdhStatus = status;
    if (status != PDH_CSTATUS_VALID_DATA) {
        m_log.LogDebug("MyRegConnectRegistry(\\\\%s), error: 0x%08X", GetAddress().c_str(), status);
        if (!m_pdh->LastError().empty()) m_log.LogDebug("%s", m_pdh->LastError().c_str());
        return -1;
    }
    SystemTexts texts = MakeSystemTexts(info);
    m_nWinMajor = texts.major;
    m_nWinMinor = texts.minor;
    std::lock_guard lock(m_textMutex);
    m_strWinName = texts.name;
    m_strWinVersion = texts.version;
    m_strInstallDate = texts.installDate;
    m_strBiosDate = texts.biosDate;
    return 0;
}
