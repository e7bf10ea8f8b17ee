#pragma once

#include <fstream>
#include <map>
#include <string>

// The KEY=value lines of the env file a test server script writes into its state folder.
inline std::map<std::string, std::string> ReadServerState(const std::string& envFile) {
    std::map<std::string, std::string> values;
    std::ifstream in(envFile);
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}
