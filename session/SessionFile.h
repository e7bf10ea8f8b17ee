#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rules/Host.h"
#include "rules/Rule.h"

// The session file: "<?xml version=\"1.0\"?>" and one SESSION element (version "001") holding
// every RULE, then every HOST with its TRIGGER and NOTIFICATION elements, each element on a
// line of its own.

inline constexpr const char* kSessionHeader = "<?xml version=\"1.0\"?>\r\n";
inline constexpr int kSessionVersion = 1;

// The text of a host's PASSWORD element.
using PasswordText = std::function<std::string(const CHost&)>;

// The document after the header line, with CR LF line ends. Without passwordText the
// passwords are written in their stored form.
std::string ComposeSessionDocument(const std::vector<CRule>& rules,
                                   const std::vector<const CHost*>& hosts,
                                   const PasswordText& passwordText = nullptr);

// Where session files go unless the user picks another folder: $XDG_CONFIG_HOME/Orvane/sessions,
// the folder the user's headless service unit reads them from.
std::string DefaultSessionFolder();

// Receives what a session file holds, in file order.
class ISessionReader {
public:
    virtual ~ISessionReader() = default;
    virtual void AddRule(const CRule& rule) = 0;
    // A host from its connection values (password in its stored form); returns the new host,
    // whose display choices, triggers and notification settings the reader then fills.
    virtual CHost& AddHost(const std::string& host, const std::string& user,
                           const std::string& storedPassword, bool login) = 0;
};

enum class SessionReadResult { Read, NewerVersion, NotSession };

// Reads a session file's text (header line included, any of CR LF, LF or CR CR LF line ends).
// Children are looked up in document order from the last one found, so a missing child
// repeats the text of the one before it. A text that is not a well-formed document with a
// SESSION root (another file, or a session cut off) is NotSession and nothing is read.
SessionReadResult ReadSessionDocument(const std::string& text, ISessionReader& reader);
