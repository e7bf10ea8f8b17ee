#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ServerState.h"
#include "support/TempDir.h"

// The web server that tests/servers/http.sh started; its state folder is $ORVANE_TEST_STATE.
// A path prefix picks the server's answer (see tests/servers/http_answers.py).
struct TestHttpd {
    int port = 0;
    int tlsPort = 0;
    std::string caFile;  // the authority that signed the TLS server's certificate
    std::string state;

    bool Load(std::string& error) {
        const char* dir = ::getenv("ORVANE_TEST_STATE");
        const std::string folder = dir ? dir : "/tmp/orvane-test-httpd";
        auto values = ReadServerState(folder + "/env");
        if (values["PORT"].empty()) {
            error = "no test web server state in " + folder + " (run tests/servers/http.sh start)";
            return false;
        }
        port = std::stoi(values["PORT"]);
        tlsPort = std::stoi(values["TLS_PORT"]);
        caFile = values["CA_FILE"];
        state = values["STATE"];
        return true;
    }

    // http://127.0.0.1:PORT/<prefix>, the web base of a server that answers as prefix says.
    std::string Base(const std::string& prefix) const {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + prefix;
    }
    std::string TlsBase(const std::string& prefix) const {
        return "https://127.0.0.1:" + std::to_string(tlsPort) + "/" + prefix;
    }

    // How many requests the server has seen so far.
    int RequestCount() const {
        std::ifstream log(state + "/requests.log");
        int lines = 0;
        for (std::string line; std::getline(log, line);) ++lines;
        return lines;
    }

    // The newest feedback the server kept: its raw body and its decoded fields as JSON.
    bool LastRecord(std::string& body, std::string& json) const {
        int newest = 0;
        for (const auto& entry : std::filesystem::directory_iterator(state + "/records")) {
            if (entry.path().extension() == ".body")
                newest = std::max(newest, std::stoi(entry.path().stem()));
        }
        if (newest == 0) return false;
        const std::string base = state + "/records/" + std::to_string(newest);
        body = ReadFileText(base + ".body");
        json = ReadFileText(base + ".json");
        return true;
    }
};
