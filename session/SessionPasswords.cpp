/*
 * Decides, host by host at save time, whether a password goes to the secret service or stays in
 * the session file, and at load time fills an empty password from the service.
 */
#include "session/SessionPasswords.h"

#include "engine/PasswordCodec.h"
#include "platform/secrets/SecretStore.h"

void SessionPasswords::NoteKeptInFile(const CHost& host) {
    // The flag belongs to this object, so the note appears once per SessionPasswords, in the log
    // of the first host that triggers it.
    if (m_bNotedKeptInFile) return;
    m_bNotedKeptInFile = true;
    host.m_log.LogInfo(
        "No secret service is available: passwords are kept in the session file (readable by "
        "its owner only)");
}

std::string SessionPasswords::FileText(const CHost& host) {
    std::string name = host.GetHost();
    std::string user = host.GetUserName();
    std::string password = host.GetPassword();
    if (m_pStore) {
        bool kept =
            password.empty() ? m_pStore->Remove(name, user) : m_pStore->Store(name, user, password);
        if (kept) return EncodeStoredPassword("", name, user);
        host.m_log.LogError(
            "The secret service did not keep the password of user '%s'; it is "
            "kept in the session file",
            user.c_str());
    } else if (!password.empty()) {
        NoteKeptInFile(host);
    }
    return host.GetEncodedPassword();
}

void SessionPasswords::Restore(CHost& host) {
    if (!m_pStore || !host.GetPassword().empty()) return;
    std::string name = host.GetHost();
    std::string user = host.GetUserName();
    if (auto password = m_pStore->Lookup(name, user)) {
        host.Setup(name, user, *password, host.GetLogin(), false);
    }
}
