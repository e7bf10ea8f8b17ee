/*
 * Converts a host password to the text stored in session files and back: the bytes before the
 * first zero byte are XORed with a one-byte key from the host and user names, a zero byte is
 * appended, and all is Base64 encoded. Decoding needs the same host and user, or the bytes come
 * back wrong.
 */
#include "engine/PasswordCodec.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The key is the byte sum of both names modulo 256; e.g. host "ab" and user "c" sum to 97+98+99 =
// 294, key 38.
uint8_t KeyOf(const std::string& host, const std::string& user) {
    unsigned sum = 0;
    for (unsigned char c : host) sum += c;
    for (unsigned char c : user) sum += c;
    return static_cast<uint8_t>(sum & 0xFF);
}

std::string Base64Encode(const std::string& bytes) {
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v =
            (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // A tail of one byte gives two characters and "==", a tail of two bytes three characters and
    // "="; e.g. five bytes encode to eight characters.
    if (i < bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool Base64Decode(const std::string& text, std::string& out) {
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const char* pos = nullptr;
        for (const char* p = kAlphabet; *p; ++p) {
            if (*p == c) pos = p;
        }
        // Characters outside the alphabet (line breaks, spaces) are skipped.
        if (!pos) continue;
        if (padding) return false;  // data after padding
        acc = (acc << 6) | static_cast<uint32_t>(pos - kAlphabet);
        bits += 6;
        // Each full byte is taken from the top of the pending bits; only the low bits of acc are
        // read, so bits shifted out at the top are not needed.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return padding <= 2;
}

}  // namespace

std::string EncodeStoredPassword(const std::string& password, const std::string& host,
                                 const std::string& user) {
    uint8_t key = KeyOf(host, user);
    std::string bytes = password.substr(0, password.find('\0'));
    for (char& c : bytes) c = static_cast<char>(uint8_t(c) ^ key);
    bytes += '\0';
    return Base64Encode(bytes);
}

std::string DecodeStoredPassword(const std::string& stored, const std::string& host,
                                 const std::string& user) {
    std::string bytes;
    if (!Base64Decode(stored, bytes) || bytes.empty()) return {};
    uint8_t key = KeyOf(host, user);
    // The last byte is the appended zero, which was not XORed, so it is skipped here and then
    // dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(uint8_t(bytes[i]) ^ key);
    }
    bytes.pop_back();
    return bytes.substr(0, bytes.find('\0'));
}
