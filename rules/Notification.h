#pragma once

#include <cstdint>
#include <string>

// A host's notification settings (stored with the session) and, later, the data of its last
// triggered event. Copying and comparing concern the four settings only.
class CNotification {
public:
    CNotification() = default;
    virtual ~CNotification() = default;
    CNotification(const CNotification& other) { *this = other; }
    CNotification& operator=(const CNotification& other) {
        m_bAudio = other.m_bAudio;
        m_bVisual = other.m_bVisual;
        m_bEmail = other.m_bEmail;
        m_strEmailAddress = other.m_strEmailAddress;
        return *this;
    }
    bool operator==(const CNotification& other) const {
        return m_bAudio == other.m_bAudio && m_bVisual == other.m_bVisual &&
               m_bEmail == other.m_bEmail && m_strEmailAddress == other.m_strEmailAddress;
    }

    int32_t m_bAudio = 0;
    int32_t m_bVisual = 1;
    int32_t m_bEmail = 0;
    std::string m_strEmailAddress;  // recipient list
    // Firings that passed the throttle since the trigger threads were last started.
    uint32_t m_nCount = 0;
};
