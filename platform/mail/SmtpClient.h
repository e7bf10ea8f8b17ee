#pragma once

#include <chrono>
#include <string>

#include "platform/mail/MailMessage.h"

// The sender of every notification mail: a placeholder that accepts no replies (.invalid is a
// reserved top-level domain, so no one can own it).
inline constexpr const char* kMailSenderAddress = "no-reply@orvane.invalid";
inline constexpr const char* kMailSenderName = "Orvane";

struct SmtpRequest {
    std::string server;
    int port = 25;
    MailMessage message;  // envelope: MAIL FROM message.from, RCPT TO every message.to
    // Giving up after this long without data, in any reply wait and in the upload.
    std::chrono::seconds timeout{60};
};

// Where a dialogue stopped: Connect covers TCP, greeting, EHLO/HELO and STARTTLS; Send covers
// MAIL, RCPT and DATA; Disconnect a QUIT without its 221 after the message was accepted.
enum class SmtpStage { Done, Connect, Send, Disconnect };

struct SmtpResult {
    SmtpStage stage = SmtpStage::Done;
    int curlCode = 0;  // CURLcode of the transfer (0 also for a failed QUIT)
    std::string text;  // curl's error text and the last server reply, for the log

    bool Ok() const { return stage == SmtpStage::Done; }
};

// Sends one message without authentication, upgrading to TLS when the server offers STARTTLS
// (a certificate that does not verify fails the connection). Blocks the calling thread for the
// whole dialogue; safe to call from several threads at once.
SmtpResult SendMail(const SmtpRequest& request);

// The message an administrator sees for a failed result; empty for success.
std::string SmtpFailureText(const SmtpResult& result, const std::string& server, int port);

// The setting a failed connection points at, so a message can name the field to check: the
// server for a name that does not resolve, the port for a refused connection.
enum class SmtpSuspectField { None, Server, Port };
SmtpSuspectField SmtpFieldToCheck(const SmtpResult& result);
