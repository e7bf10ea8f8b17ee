/*
 * Writes rules and hosts as a session XML document through CXmlDocument, and reads such a document
 * back, handing each rule and host to an ISessionReader in file order. Writing builds the tree by
 * appending a child, entering it, appending its values and leaving it again for each RULE, HOST,
 * TRIGGER and NOTIFICATION. Reading walks the same elements with forward-only child lookups, so it
 * expects children in the order they are written.
 */
#include "session/SessionFile.h"

#include <cstdlib>

#include "config/ProductInfo.h"
#include "platform/XdgDirs.h"
#include "session/XmlDocument.h"

namespace {

std::string Number(int value) {
    return std::to_string(value);
}

// Decimal digits with an optional sign; anything else reads as 0.
int ParseNumber(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Only a text without leading digits is rejected, so "12abc" reads 12; strtol also skips
    // leading spaces.
    if (end == text.c_str() || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<int>(value);
}

void AppendValue(CXmlDocument& doc, const char* name, const std::string& text) {
    doc.AppendChild(name, text.c_str());
}

// The text of the next child of that name; a missing child leaves the cursor where it was,
// so the previous child's text is read again.
std::string ReadChild(CXmlDocument& doc, const char* name) {
    doc.SelectNextChild(name);
    // No value holds a NUL byte: a text ends there, as it does when written.
    std::string text = doc.GetChildText();
    return text.substr(0, text.find('\0'));
}

}  // namespace

std::string ComposeSessionDocument(const std::vector<CRule>& rules,
                                   const std::vector<const CHost*>& hosts,
                                   const PasswordText& passwordText) {
    CXmlDocument doc;
    // On a fresh document AppendElement makes SESSION the root; the attribute "001" reads back as
    // version 1.
    doc.AppendElement("SESSION");
    doc.AddAttribute("version", "001");
    for (const CRule& rule : rules) {
        doc.AppendChild("RULE");
        // Entering the RULE just appended makes the values its children. LeaveToParent then leaves
        // that RULE as the current child, so the next AppendChild goes after it.
        doc.EnterChild();
        AppendValue(doc, "ID", rule.m_strId);
        AppendValue(doc, "TYPE", Number(rule.m_nResourceKind));
        AppendValue(doc, "COUNTER", Number(rule.m_nCounter));
        AppendValue(doc, "DIRECTION", Number(rule.m_nDirection));
        AppendValue(doc, "VALUE", Number(rule.m_nValue));
        AppendValue(doc, "VALUETYPE", Number(rule.m_nValueType));
        AppendValue(doc, "DURATION", Number(rule.m_nDuration));
        AppendValue(doc, "DURATIONTYPE", Number(rule.m_nDurationType));
        doc.LeaveToParent();
    }
    for (const CHost* host : hosts) {
        doc.AppendChild("HOST");
        doc.EnterChild();
        AppendValue(doc, "HOSTNAME", host->GetHost());
        AppendValue(doc, "USERNAME", host->GetUserName());
        AppendValue(doc, "PASSWORD",
                    passwordText ? passwordText(*host) : host->GetEncodedPassword());
        AppendValue(doc, "LOGINACTIVE", Number(host->GetLogin() ? 1 : 0));
        // Booleans go through Number as 0 or 1.
        AppendValue(doc, "CHECKAVERAGE", Number(host->m_bCheckAverage));
        AppendValue(doc, "COMBOCPU", Number(host->m_nSelComboCpu));
        AppendValue(doc, "COMBODISK", Number(host->m_nSelComboDisk));
        AppendValue(doc, "COMBONET", Number(host->m_nSelComboNet));
        AppendValue(doc, "COMBOPROCESSES", Number(host->m_nSelComboProcesses));
        AppendValue(doc, "TRIGGERSACTIVE", Number(host->m_bTriggersActive));
        for (const CTrigger& trigger : host->m_arrTriggers) {
            doc.AppendChild("TRIGGER");
            doc.EnterChild();
            AppendValue(doc, "TYPE", Number(trigger.m_nResourceKind));
            AppendValue(doc, "INDEX", Number(trigger.m_nResourceIndex));
            AppendValue(doc, "RULEID", trigger.m_strRuleId);
            doc.LeaveToParent();
        }
        const CNotification& n = host->m_notification;
        doc.AppendChild("NOTIFICATION");
        doc.EnterChild();
        AppendValue(doc, "AUDIO", Number(n.m_bAudio));
        AppendValue(doc, "VISUAL", Number(n.m_bVisual));
        AppendValue(doc, "EMAIL", Number(n.m_bEmail));
        AppendValue(doc, "EMAILADDR", n.m_strEmailAddress);
        doc.LeaveToParent();
        // Two levels: out of NOTIFICATION, then out of HOST.
        doc.LeaveToParent();
    }
    return doc.GetText();
}

SessionReadResult ReadSessionDocument(const std::string& text, ISessionReader& reader) {
    CXmlDocument doc;
    bool isSession = doc.SetText(text) && doc.SelectNext("SESSION");
    // The version is checked before anything is read. "002" gives NewerVersion, while a missing or
    // non-numeric attribute reads as 0 and passes.
    if (isSession && ParseNumber(doc.GetAttribute("version")) > kSessionVersion) {
        return SessionReadResult::NewerVersion;
    }
    if (!isSession) return SessionReadResult::NotSession;
    // SelectNextChild skips other names, so this loop finds every RULE. The HOST loop then
    // searches only after the last RULE found, which is the order the writer uses.
    while (doc.SelectNextChild("RULE")) {
        doc.EnterChild();
        std::string id = ReadChild(doc, "ID");
        // Children are read in written order. If COUNTER came before TYPE, TYPE is found, the
        // search for COUNTER starts after it and fails, and counter gets TYPE's number.
        int kind = ParseNumber(ReadChild(doc, "TYPE"));
        int counter = ParseNumber(ReadChild(doc, "COUNTER"));
        int direction = ParseNumber(ReadChild(doc, "DIRECTION"));
        int value = ParseNumber(ReadChild(doc, "VALUE"));
        int valueType = ParseNumber(ReadChild(doc, "VALUETYPE"));
        int duration = ParseNumber(ReadChild(doc, "DURATION"));
        int durationType = ParseNumber(ReadChild(doc, "DURATIONTYPE"));
        doc.LeaveToParent();
        CRule rule;
        rule.Set(kind, counter, direction, value, valueType, duration, durationType, id);
        reader.AddRule(rule);
    }
    while (doc.SelectNextChild("HOST")) {
        doc.EnterChild();
        std::string name = ReadChild(doc, "HOSTNAME");
        std::string user = ReadChild(doc, "USERNAME");
        std::string password = ReadChild(doc, "PASSWORD");
        bool login = ParseNumber(ReadChild(doc, "LOGINACTIVE")) != 0;
        int checkAverage = ParseNumber(ReadChild(doc, "CHECKAVERAGE"));
        int comboCpu = ParseNumber(ReadChild(doc, "COMBOCPU"));
        int comboDisk = ParseNumber(ReadChild(doc, "COMBODISK"));
        int comboNet = ParseNumber(ReadChild(doc, "COMBONET"));
        int comboProcesses = ParseNumber(ReadChild(doc, "COMBOPROCESSES"));
        int triggersActive = ParseNumber(ReadChild(doc, "TRIGGERSACTIVE"));
        // The reader creates the host before its display values are set, and only the returned
        // reference is filled in.
        CHost& host = reader.AddHost(name, user, password, login);
        host.m_bCheckAverage = checkAverage;
        host.m_nSelComboCpu = comboCpu;
        host.m_nSelComboDisk = comboDisk;
        host.m_nSelComboNet = comboNet;
        host.SetSelComboProcesses(comboProcesses);
        host.m_bTriggersActive = triggersActive;
        // Each TRIGGER is entered and left, which leaves it as the current child, so the next
        // search and the NOTIFICATION lookup after the loop start past it.
        while (doc.SelectNextChild("TRIGGER")) {
            doc.EnterChild();
            int type = ParseNumber(ReadChild(doc, "TYPE"));
            int index = ParseNumber(ReadChild(doc, "INDEX"));
            std::string ruleId = ReadChild(doc, "RULEID");
            doc.LeaveToParent();
            host.AddTrigger(type, index, ruleId);
        }
        // A host without a NOTIFICATION element keeps the notification settings AddHost gave it.
        if (doc.SelectNextChild("NOTIFICATION")) {
            doc.EnterChild();
            CNotification& n = host.m_notification;
            n.m_bAudio = ParseNumber(ReadChild(doc, "AUDIO"));
            n.m_bVisual = ParseNumber(ReadChild(doc, "VISUAL"));
            n.m_bEmail = ParseNumber(ReadChild(doc, "EMAIL"));
            n.m_strEmailAddress = ReadChild(doc, "EMAILADDR");
            doc.LeaveToParent();
        }
        doc.LeaveToParent();
    }
    return SessionReadResult::Read;
}

std::string DefaultSessionFolder() {
    return XdgDirs::FromEnvironment().configHome + "/" + kProductName + "/sessions";
}
