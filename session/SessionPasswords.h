#pragma once

#include <string>

#include "rules/Host.h"

class ISecretStore;

// Where the passwords of a session's hosts live. With a secret service they are kept there,
// keyed by host and user, and the file gets the stored form of an empty password; without
// one (or when the service refuses a password) the file keeps the password's stored form, as
// files always did. A file that still holds a password keeps working: it is used, and moves
// to the service at the next save.
class SessionPasswords {
public:
    // store may be null: no secret service.
    explicit SessionPasswords(ISecretStore* store = nullptr) : m_pStore(store) {}
    ISecretStore* Store() const { return m_pStore; }

    // The PASSWORD text of the host's file entry.
    std::string FileText(const CHost& host);
    // After reading a host: one whose entry holds no password gets the one the service keeps.
    void Restore(CHost& host);

private:
    void NoteKeptInFile(const CHost& host);

    ISecretStore* m_pStore;
    bool m_bNotedKeptInFile = false;  // said once, not at every save
};
