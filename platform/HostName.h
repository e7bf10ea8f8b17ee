#pragma once

#include <string>

// A host as entered: "name" or "name:port" with a port of 1..65535. Anything else (no port,
// a port out of range, several colons) is a name alone, with port 0.
std::string SplitHostPort(const std::string& entered, int& port);
