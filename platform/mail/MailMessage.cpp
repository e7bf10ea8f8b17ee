/*
 * Builds a complete MIME mail as text. BuildMailMessage writes the headers first: each mailbox
 * goes through FormatMailbox, the subject through EncodeHeaderText and the date through
 * FormatMailDate. It then adds one quoted-printable text part inside a multipart/mixed boundary.
 * Header encoding either folds plain ASCII or writes RFC 2047 Q words, tracking how much of the
 * current line earlier text uses so that lines stay near 76 characters. ParseRecipientList turns a
 * typed recipient text into MailAddress values, and RandomHex keeps one engine per thread, seeded
 * once, for the boundary and Message-ID.
 */
#include "platform/mail/MailMessage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

std::string Trim(const std::string& s) {
    const char* space = " \t\r\n";
    size_t begin = s.find_first_not_of(space);
    if (begin == std::string::npos) return {};
    return s.substr(begin, s.find_last_not_of(space) - begin + 1);
}

// Tabs and any byte of 0x80 or above count as not printable, so a UTF-8 name or subject takes the
// encoded-word path.
bool IsPrintableAscii(const std::string& s) {
    for (unsigned char c : s) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

const char kHex[] = "0123456789ABCDEF";

// Writes the three-character "=XX" form with upper-case digits, shared by quoted-printable and Q
// encoding; byte 0xE9 gives "=E9".
void AppendHexEscape(std::string& out, unsigned char c) {
    out += '=';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Control characters would let a user text end a header line and start another one.
std::string WithoutControls(const std::string& s) {
    // Drops every byte below 0x20 and DEL; bytes of 0x80 and above pass unchanged.
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c != 0x7f) out += static_cast<char>(c);
    }
    return out;
}

std::string RandomHex(size_t digits) {
    // Each engine call yields 64 bits, used as up to 16 hex digits from the low nibble up, so 24
    // digits take two calls.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::string out;
    while (out.size() < digits) {
        uint64_t value = engine();
        for (int i = 0; i < 16 && out.size() < digits; ++i, value >>= 4) out += kHex[value & 15];
    }
    return out;
}

std::string DomainOf(const std::string& address) {
    // rfind takes the part after the last '@'; an address with none, or ending in '@', gets the
    // fallback domain for the Message-ID.
    size_t at = address.rfind('@');
    std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
    return domain.empty() ? "orvane.invalid" : domain;
}

// A display name as a quoted string, or as encoded words when it is not plain ASCII.
std::string FormatMailbox(const MailAddress& mailbox, size_t lineUsed) {
    // lineUsed matters only for the encoded-word form; the quoted form ignores it.
    std::string address = "<" + WithoutControls(mailbox.address) + ">";
    if (mailbox.displayName.empty()) return address;
    if (!IsPrintableAscii(mailbox.displayName)) {
        return EncodeHeaderText(mailbox.displayName, lineUsed) + " " + address;
    }
    // Every printable name is quoted, with '"' and '\' backslash-escaped, so commas and other
    // specials inside it stay part of the name.
    std::string quoted = "\"";
    for (char c : mailbox.displayName) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" " + address;
}

// Counts the characters after the last LF, or the whole string when there is none, giving how far
// a folded header has reached.
size_t LastLineLength(const std::string& s) {
    size_t nl = s.rfind('\n');
    return nl == std::string::npos ? s.size() : s.size() - nl - 1;
}

// Folds before spaces so that lines stay near 78 characters; unfolding restores the text.
std::string FoldAscii(const std::string& text, size_t firstLineUsed) {
    // Each step copies one chunk that starts at a space (or at the text start) and runs to the
    // next space. A break goes in front of a chunk only when it would pass 78 and output already
    // exists, so a long first word is never broken.
    std::string out;
    size_t lineUsed = firstLineUsed;
    for (size_t i = 0; i < text.size();) {
        size_t next = std::min(text.find(' ', i + 1), text.size());
        size_t len = next - i;
        if (!out.empty() && text[i] == ' ' && lineUsed + len > 78) {
            out += "\r\n";
            lineUsed = 0;
        }
        out.append(text, i, len);
        lineUsed += len;
        i = next;
    }
    return out;
}

}  // namespace

std::vector<MailAddress> ParseRecipientList(const std::string& text) {
    std::vector<MailAddress> list;
    size_t start = 0;
    // The <= lets the text after the last separator, and an empty text, form a piece; an empty
    // piece has no address and is skipped, and the loop ends once start passes the end.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        start = end + 1;

        size_t lt = piece.find('<');
        size_t gt = piece.find('>');
        if (lt != std::string::npos && gt != std::string::npos && gt < lt) return {};
        MailAddress mailbox;
        if (lt == std::string::npos) {
            mailbox.address = Trim(piece);
        } else {
            mailbox.displayName = Trim(piece.substr(0, lt));
            size_t close = piece.find('>', lt);
            // Without a closing '>' the address runs to the end of the piece.
            mailbox.address = Trim(piece.substr(
                lt + 1, close == std::string::npos ? std::string::npos : close - lt - 1));
            // "John" <j@x> names John, not a quoted name.
            std::string& name = mailbox.displayName;
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
                name = Trim(name.substr(1, name.size() - 2));
            }
        }
        if (!mailbox.address.empty()) list.push_back(std::move(mailbox));
    }
    return list;
}

std::string EncodeQuotedPrintable(const std::string& text) {
    std::string out;
    std::string line;  // the encoded current line
    // Ends the current encoded line. A trailing space or tab is rewritten as =20 or =09, first
    // soft-breaking when those three characters would push the line past 76.
    auto flushLine = [&](bool hardBreak) {
        // Trailing white space would be lost in transport.
        if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
            unsigned char last = line.back();
            line.pop_back();
            if (line.size() + 3 > 76) {
                out += line + "=\r\n";
                line.clear();
            }
            AppendHexEscape(line, last);
        }
        out += line;
        if (hardBreak) out += "\r\n";
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c == '\r' || c == '\n') {
            // A CR LF pair counts as one break, so "a\r\nb" and "a\nb" both encode to "a", CR LF,
            // "b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            flushLine(true);
            continue;
        }
        std::string piece;
        // Printable ASCII except '=', plus space and tab, pass as they are; every other byte, '='
        // included, becomes =XX.
        if ((c >= 0x21 && c <= 0x7e && c != '=') || c == ' ' || c == '\t') {
            piece = static_cast<char>(c);
        } else {
            AppendHexEscape(piece, c);
        }
        // Keep room for the soft break's "=", and never split an escape.
        if (line.size() + piece.size() > 75) {
            out += line + "=\r\n";
            line.clear();
        }
        line += piece;
    }
    flushLine(false);
    return out;
}

std::string EncodeHeaderText(const std::string& text, size_t firstLineUsed) {
    if (IsPrintableAscii(text)) return FoldAscii(text, firstLineUsed);
    const std::string prefix = "=?utf-8?Q?";
    const std::string suffix = "?=";
    // A later word starts a line of its own after one space: 75 + 1 keeps lines at 76.
    size_t limit = std::clamp<size_t>(76 - std::min<size_t>(firstLineUsed, 56), 20, 75);
    std::string out;
    std::string word = prefix;
    auto closeWord = [&] {
        if (!out.empty()) out += "\r\n ";
        out += word + suffix;
        word = prefix;
        limit = 75;
    };
    for (size_t i = 0; i < text.size();) {
        // One whole UTF-8 character per step: an encoded word may not split one.
        unsigned char lead = text[i];
        // The lead byte decides the sequence length; a sequence cut short at the end of the text
        // is shortened to the bytes left.
        size_t len = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        len = std::min(len, text.size() - i);
        std::string piece;
        for (size_t k = 0; k < len; ++k) {
            unsigned char c = text[i + k];
            if (c == ' ') {
                piece += '_';
            } else if (c < 0x80 && (std::isalnum(c) || std::strchr("!*+-/", c))) {
                piece += static_cast<char>(c);
            } else {
                AppendHexEscape(piece, c);
            }
        }
        // A word is closed before a piece that would overflow it, but never while it is still
        // empty, so a single character is always written even past the limit.
        if (word.size() + piece.size() + suffix.size() > limit && word.size() > prefix.size()) {
            closeWord();
        }
        word += piece;
        i += len;
    }
    closeWord();
    return out;
}

std::string FormatMailDate(time_t when) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm local {};
    localtime_r(&when, &local);
    // tm_gmtoff is seconds east of UTC, turned into minutes. For example, 3600 gives 60, printed
    // as +0100, and -16200 gives 270 after the sign is taken off, printed as -0430.
    long offset = local.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    char buffer[64];
    // Fixed English names from the tables keep the date independent of the locale; the modulo
    // keeps both indexes in range.
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sign,
                  offset / 60, offset % 60);
    return buffer;
}

std::string BuildMailMessage(const MailMessage& message, time_t now) {
    // "=_" never occurs in quoted-printable text, so the boundary cannot occur in the body.
    const std::string boundary = "=_orvane_" + RandomHex(24);
    std::string m;
    m += "From: " + FormatMailbox(message.from, 6) + "\r\n";
    std::string to = "To: ";
    // Mailboxes are joined with ", ", and each one is formatted for its place on the current line.
    // If it would pass 76, the line is folded and the mailbox is formatted again for a line that
    // starts with one space.
    for (size_t i = 0; i < message.to.size(); ++i) {
        if (i > 0) to += ",";
        std::string mailbox = FormatMailbox(message.to[i], LastLineLength(to) + 1);
        if (i > 0 && LastLineLength(to) + 1 + mailbox.size() > 76) {
            to += "\r\n";
            mailbox = FormatMailbox(message.to[i], 1);
        }
        to += i > 0 ? " " + mailbox : mailbox;
    }
    m += to + "\r\n";
    m += "Subject: " + EncodeHeaderText(message.subject, 9) + "\r\n";
    m += "Date: " + FormatMailDate(now) + "\r\n";
    // The Message-ID combines the send time, 16 random hex digits and the sender's domain.
    m += "Message-ID: <" + std::to_string(static_cast<long long>(now)) + "." + RandomHex(16) + "@" +
         WithoutControls(DomainOf(message.from.address)) + ">\r\n";
    if (!message.mailer.empty()) m += "X-Mailer: " + WithoutControls(message.mailer) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    m += "\r\n";
    m += "This is a multi-part message in MIME format.\r\n";
    m += "--" + boundary + "\r\n";
    m += "Content-Type: text/plain; charset=utf-8\r\n";
    m += "Content-Transfer-Encoding: quoted-printable\r\n";
    m += "\r\n";
    // The trailing CR LF puts the closing boundary on its own line.
    m += EncodeQuotedPrintable(message.body) + "\r\n";
    m += "--" + boundary + "--\r\n";
    return m;
}
