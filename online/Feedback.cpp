/*
 * Builds and sends a feedback form. CurrentSystemIdentity gathers the kernel release from uname,
 * the locale from the environment and the distribution name from os-release, using the parsing
 * helpers here. FeedbackBody form-encodes the identity and the user's fields in a fixed order, and
 * SendFeedback posts that body and sorts the outcome into sent, not sent and answered without
 * success.
 */
#include "online/Feedback.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/ProductInfo.h"

namespace {

std::string ReadFileText(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    // A missing file gives an empty string, which lets CurrentSystemIdentity try the second
    // os-release path.
    text << in.rdbuf();
    return text.str();
}

// A run of leading digits of text from pos; pos moves past it. Empty when there is none.
std::string Digits(std::string_view text, std::size_t& pos) {
    const std::size_t begin = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    return std::string(text.substr(begin, pos - begin));
}

}  // namespace

// "5" gives "5.0" and build "0"; an empty release, as when uname fails, gives "0.0" and "0".
void KernelVersionParts(std::string_view release, std::string& version, std::string& build) {
    // "6.1.0-13-amd64": major.minor, then the patch level up to the first non-digit.
    std::size_t pos = 0;
    std::string major = Digits(release, pos);
    std::string minor;
    // ++pos steps over the dot before the digits are read.
    if (pos < release.size() && release[pos] == '.') minor = Digits(release, ++pos);
    std::string patch;
    if (pos < release.size() && release[pos] == '.') patch = Digits(release, ++pos);
    version = (major.empty() ? "0" : major) + "." + (minor.empty() ? "0" : minor);
    build = patch.empty() ? "0" : patch;
}

std::string OsReleasePrettyName(std::string_view osRelease) {
    std::istringstream in{std::string(osRelease)};
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string value = line.substr(12);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // Shell quoting: a backslash keeps the next character.
        std::string plain;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            plain += value[i];
        }
        // Only the first PRETTY_NAME line counts; with none, "Linux" is returned.
        return plain;
    }
    return "Linux";
}

std::string LocaleName(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* name : {lcAll, lcMessages, lang}) {
        // An empty variable counts as unset. "de_DE@euro" gives "de_DE", and a name with neither
        // '.' nor '@' is kept whole.
        if (!name || !*name) continue;
        std::string text = name;
        return text.substr(0, text.find_first_of(".@"));
    }
    return "C";
}

SystemIdentity CurrentSystemIdentity() {
    SystemIdentity system;
    system.ostype = "Linux";
    utsname names{};
    KernelVersionParts(uname(&names) == 0 ? names.release : "", system.version, system.build);
    system.langid =
        LocaleName(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    std::string osRelease = ReadFileText("/etc/os-release");
    if (osRelease.empty()) osRelease = ReadFileText("/usr/lib/os-release");
    system.additional = OsReleasePrettyName(osRelease);
    return system;
}

// Each byte is read as unsigned char, so non-ASCII bytes encode as two hex digits. For example,
// "a&b c" gives "a%26b+c": '&' is 0x26, so c >> 4 is 2 and c & 15 is 6.
std::string FormEncode(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '*' || c == '-' || c == '.' || c == '_';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string FeedbackBody(const FeedbackForm& form, const SystemIdentity& system) {
    const std::pair<const char*, std::string_view> fields[] = {
        {"app_name", kProductName},
        {"app_version", kProgramVersion},
        {"ostype", system.ostype},
        {"version", system.version},
        {"build", system.build},
        {"langid", system.langid},
        {"additional", system.additional},
        {"about", form.about},
        {"problem", form.problem},
        {"used", form.used},
        {"email", form.email},
        {"comment", form.comment},
    };
    std::string body;
    // Empty values are still sent, as "email=", and '&' goes only between pairs.
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += name;
        body += '=';
        body += FormEncode(value);
    }
    return body;
}

FeedbackResult SendFeedback(const WebConfig& config, const std::string& body,
                            const std::atomic<bool>* cancel) {
    // Without a server no request is made.
    if (!config.HasServer()) return {FeedbackOutcome::TransferError, kNoFeedbackServerText};
    const HttpResult http = HttpPost(WebRequest(config, kFeedbackPath, body, cancel));
    if (http.Succeeded()) return {FeedbackOutcome::Sent, {}};
    // A nonzero curl code means the transfer itself failed; otherwise the server answered without
    // success.
    if (http.curlCode != 0) return {FeedbackOutcome::TransferError, HttpFailureText(http)};
    return {FeedbackOutcome::NoSuccess, HttpFailureText(http)};
}
