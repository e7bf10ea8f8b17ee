#pragma once

#include <string>

// The stored form of a host password in session files: every byte XOR a key derived from the
// host and user names, a terminating zero byte, all in Base64. It only keeps the password from
// being read at a glance; real protection comes from the secret store.
std::string EncodeStoredPassword(const std::string& password, const std::string& host,
                                 const std::string& user);
// The inverse; characters outside the Base64 alphabet are skipped, and text that still does not
// decode gives an empty password.
std::string DecodeStoredPassword(const std::string& stored, const std::string& host,
                                 const std::string& user);
