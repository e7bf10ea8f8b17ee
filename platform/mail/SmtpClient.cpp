/*
 * Sends one MailMessage over SMTP with libcurl and reports which phase failed. SendMail checks
 * host, port and addresses first, then builds the smtp URL and the message text. It runs one
 * blocking transfer that uploads the message through OnRead, while OnTrace follows the command and
 * reply lines in curl's verbose trace. The stage comes from the last command seen and whether QUIT
 * got a 221 reply. SmtpFailureText and SmtpFieldToCheck then turn that stage and the curl code
 * into a message and a hint about which setting to check.
 */
#include "platform/mail/SmtpClient.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "platform/CurlSupport.h"

namespace {

// What the dialogue got to, read from curl's protocol trace: curl reports a failed command
// only through its result code, and a QUIT not at all.
struct Dialogue {
    std::string lastCommand;  // verb of the last command sent, upper case
    std::string lastReply;
    // Set only by a reply starting with 221 that follows a QUIT command.
    bool quitAnswered = false;
};

// Only outgoing and incoming protocol lines are used; data and other trace types are ignored.
// Returning 0 lets the transfer go on.
int OnTrace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* dialogue = static_cast<Dialogue*>(user);
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (type == CURLINFO_HEADER_OUT) {
        // The verb ends at the first space or colon, so "MAIL FROM:<a@x>" gives "MAIL" and "QUIT"
        // stays whole.
        std::string verb = line.substr(0, line.find_first_of(" :"));
        for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        dialogue->lastCommand = verb;
    } else if (type == CURLINFO_HEADER_IN) {
        // Each incoming line overwrites the previous one, so only the last line received is kept
        // for the error text.
        dialogue->lastReply = line;
        if (dialogue->lastCommand == "QUIT" && line.rfind("221", 0) == 0) {
            dialogue->quitAnswered = true;
        }
    }
    return 0;
}

struct Upload {
    const std::string* data;
    size_t offset = 0;
};

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    // Hands curl at most size*count bytes from the current offset; returning 0 once every byte is
    // sent ends the upload.
    size_t n = std::min(size * count, upload->data->size() - upload->offset);
    upload->data->copy(buffer, n, upload->offset);
    upload->offset += n;
    return n;
}

// Anything that could end a command line or an angle-bracketed path early.
bool IsSafeAddress(const std::string& address) {
    if (address.empty()) return false;
    for (unsigned char c : address) {
        // White space, control characters, DEL and angle brackets are refused, and one bad
        // recipient fails the whole send.
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>') return false;
    }
    return true;
}

bool IsSafeHost(const std::string& host) {
    if (host.empty()) return false;
    for (unsigned char c : host) {
        // ':' is allowed for IPv6 literals, which SendMail then puts in brackets.
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_' && c != ':') return false;
    }
    return true;
}

std::string LocalHostName() {
    char name[256] = {};
    // The spare byte in the zeroed buffer keeps the name terminated even when truncated; an error
    // or an empty name gives "localhost".
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

}  // namespace

SmtpResult SendMail(const SmtpRequest& request) {
    SmtpResult result;
    // These checks run before curl is set up, and each returns its own stage and code, so the
    // failure text and field hint work without a transfer.
    if (!IsSafeHost(request.server) || request.port <= 0 || request.port > 65535) {
        return {SmtpStage::Connect, CURLE_URL_MALFORMAT, "invalid server name or port"};
    }
    bool addressesOk = IsSafeAddress(request.message.from.address) && !request.message.to.empty();
    for (const MailAddress& to : request.message.to) addressesOk &= IsSafeAddress(to.address);
    if (!addressesOk) return {SmtpStage::Send, CURLE_SEND_ERROR, "invalid or no addresses"};

    InitCurlOnce();
    CurlEasyPtr curl(curl_easy_init());
    if (!curl) return {SmtpStage::Connect, CURLE_FAILED_INIT, "curl_easy_init failed"};

    // An IPv6 literal needs brackets in a URL; the path is the name sent with EHLO/HELO.
    std::string host =
        request.server.find(':') != std::string::npos ? "[" + request.server + "]" : request.server;
    // The local name is percent-encoded for the URL path; if escaping fails, "localhost" is sent
    // instead.
    char* localName = curl_easy_escape(curl.get(), LocalHostName().c_str(), 0);
    std::string url = "smtp://" + host + ":" + std::to_string(request.port) + "/" +
                      (localName ? localName : "localhost");
    curl_free(localName);

    curl_slist* rawRecipients = nullptr;
    for (const MailAddress& to : request.message.to) {
        rawRecipients = curl_slist_append(rawRecipients, ("<" + to.address + ">").c_str());
    }
    CurlSlistPtr recipients(rawRecipients);
    std::string sender = "<" + request.message.from.address + ">";

    // curl dot-stuffs the upload itself (and ends it with CR LF . CR LF), so the message goes
    // out unstuffed.
    std::string message = BuildMailMessage(request.message, std::time(nullptr));
    // upload and dialogue live on this stack frame, and the callbacks read them only during
    // curl_easy_perform.
    Upload upload{&message};
    Dialogue dialogue;
    char errorText[CURL_ERROR_SIZE] = {};
    // One time-out in seconds serves the connect phase, each reply wait and the stall limit.
    long seconds = static_cast<long>(request.timeout.count());

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    // STARTTLS is used when the server offers it; otherwise the dialogue goes on in plain text.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // curl's connect time-out spans TCP, greeting, EHLO and STARTTLS, each a reply wait.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // With a limit of 1 byte per second, a transfer that moves nothing for the whole time-out is
    // aborted.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
    // Close at the end of the transfer, so QUIT and its reply happen here and are seen.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // Verbose mode is what makes curl call OnTrace with the command and reply lines.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnTrace);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &dialogue);

    CURLcode code = curl_easy_perform(c);
    result.curlCode = code;
    // curl's detail text is preferred over the generic code text. On success the text is empty,
    // but the last server reply is still appended.
    result.text = errorText[0] ? errorText : (code != CURLE_OK ? curl_easy_strerror(code) : "");
    if (!dialogue.lastReply.empty()) {
        result.text +=
            (result.text.empty() ? "" : "; ") + std::string("server: ") + dialogue.lastReply;
    }
    const std::string& last = dialogue.lastCommand;
    if (code != CURLE_OK) {
        // A failure before any command, or after EHLO, HELO or STARTTLS, counts as a connect
        // failure; once MAIL or a later command has gone out, it counts as a send failure.
        bool beforeMail = last.empty() || last == "EHLO" || last == "HELO" || last == "STARTTLS";
        result.stage = beforeMail ? SmtpStage::Connect : SmtpStage::Send;
    } else if (!dialogue.quitAnswered) {
        // The mail was accepted, but QUIT got no 221 reply, so only the disconnect is reported as
        // failed.
        result.stage = SmtpStage::Disconnect;
    }
    return result;
}

std::string SmtpFailureText(const SmtpResult& result, const std::string& server, int port) {
    const char* format = nullptr;
    switch (result.stage) {
        case SmtpStage::Done:
            return {};
        case SmtpStage::Connect:
            format = "Failed to connect to SMTP server (%s:%d).";
            break;
        case SmtpStage::Send:
            format = "Failed to send email message through SMTP server (%s:%d).";
            break;
        case SmtpStage::Disconnect:
            format = "Failed to disconnect from SMTP server (%s:%d).";
            break;
    }
    // The first snprintf only measures. The buffer gets one extra byte for the terminator, which
    // resize then drops. Example: Connect with "mx" and 25 yields "Failed to connect to SMTP
    // server (mx:25).".
    int size = std::snprintf(nullptr, 0, format, server.c_str(), port);
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, server.c_str(), port);
    text.resize(static_cast<size_t>(size));
    return text;
}

SmtpSuspectField SmtpFieldToCheck(const SmtpResult& result) {
    // Only connect failures point at a setting: a malformed or unresolved host suggests the server
    // name, and a refused connection suggests the port.
    if (result.stage != SmtpStage::Connect) return SmtpSuspectField::None;
    switch (result.curlCode) {
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_HOST:
            return SmtpSuspectField::Server;
        case CURLE_COULDNT_CONNECT:
            return SmtpSuspectField::Port;
        default:
            return SmtpSuspectField::None;
    }
}
