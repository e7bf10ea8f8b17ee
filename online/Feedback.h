#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "online/WebService.h"

// What the user typed and chose in the Feedback form.
struct FeedbackForm {
    std::string about;
    std::string problem;
    std::string used;
    std::string email;
    std::string comment;  // line breaks as typed ("\n")
};

// The system the feedback comes from.
struct SystemIdentity {
    std::string ostype;      // "Linux"
    std::string version;     // the kernel's major.minor, "6.1"
    std::string build;       // the kernel's patch level, "0"
    std::string langid;      // the locale name, "en_US"
    std::string additional;  // the distribution's pretty name
};

// The identity of this machine: uname, the locale variables and os-release.
SystemIdentity CurrentSystemIdentity();

// The parts of it, from the texts they are read from.
void KernelVersionParts(std::string_view release, std::string& version, std::string& build);
std::string OsReleasePrettyName(std::string_view osRelease);
// The first set of LC_ALL, LC_MESSAGES, LANG without its encoding ("en_US.UTF-8" -> "en_US");
// "C" when none is set.
std::string LocaleName(const char* lcAll, const char* lcMessages, const char* lang);

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space becomes "+",
// every other byte %XX; so "&", "=" and "%" stay inside their value.
std::string FormEncode(std::string_view value);

// app_name, app_version, ostype, version, build, langid, additional, about, problem, used,
// email, comment, in that order, each value encoded.
std::string FeedbackBody(const FeedbackForm& form, const SystemIdentity& system);

enum class FeedbackOutcome {
    TransferError = 0,  // the request could not be sent or answered; text says why
    NoSuccess = 1,      // answered, but with no status or not a 2xx one
    Sent = 2,
};

struct FeedbackResult {
    FeedbackOutcome outcome = FeedbackOutcome::TransferError;
    std::string text;  // why it failed
};

// POSTs the body to the feedback page. Blocks; any thread.
FeedbackResult SendFeedback(const WebConfig& config, const std::string& body,
                            const std::atomic<bool>* cancel = nullptr);
