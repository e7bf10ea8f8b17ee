#pragma once

#include <ctime>
#include <string>
#include <vector>

// One mailbox of a recipient list: the display name may be empty.
struct MailAddress {
    std::string displayName;
    std::string address;

    bool operator==(const MailAddress&) const = default;
};

// Splits a recipient text at every ',' and ';'. Each piece is "Name <address>" or a bare
// address, both parts trimmed; pieces without an address are skipped. A piece with '>' before
// '<' makes the whole list empty, so a garbled list never mails a part of it.
std::vector<MailAddress> ParseRecipientList(const std::string& text);

// What a notification mails: subject and body are UTF-8, the body one plain-text part.
struct MailMessage {
    MailAddress from;
    std::vector<MailAddress> to;
    std::string subject;
    std::string body;
    std::string mailer;  // the sending program and version for X-Mailer; no header when empty
};

// The whole message (RFC 5322 with MIME), CR LF line ends, ready for the DATA phase before any
// dot-stuffing. Date carries the local offset of `now`; Message-ID and boundary are random.
std::string BuildMailMessage(const MailMessage& message, time_t now);

// Quoted-printable body text: line breaks (CR LF, LF or CR) become CR LF, lines stay within
// 76 characters through soft breaks.
std::string EncodeQuotedPrintable(const std::string& text);

// A header text as is when it is printable ASCII, else as RFC 2047 "Q" encoded words of at most
// 75 characters, separated by CR LF and a space. `firstLineUsed` is how much of the first line
// the header name and earlier text take.
std::string EncodeHeaderText(const std::string& text, size_t firstLineUsed);

// "Sun, 13 Dec 2026 16:05:09 +0100" in the local time zone, English whatever the locale.
std::string FormatMailDate(time_t when);
