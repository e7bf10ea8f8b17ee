#pragma once

#include "support/ServerState.h"

#include <filesystem>
#include <map>
#include <string>

#include "support/TempDir.h"

// The server that tests/servers/smtp.sh started; its state folder is $ORVANE_TEST_STATE.
struct TestSmtpd {
    int port = 0;
    int tlsPort = 0;  // offers STARTTLS with a self-signed certificate, and requires it
    std::string mailDir;

    bool Load(std::string& error) {
        const char* dir = ::getenv("ORVANE_TEST_STATE");
        std::string state = dir ? dir : "/tmp/orvane-test-smtpd";
        auto values = ReadServerState(state + "/env");
        if (values["PORT"].empty()) {
            error = "no test SMTP server state in " + state + " (run tests/servers/smtp.sh start)";
            return false;
        }
        port = std::stoi(values["PORT"]);
        tlsPort = std::stoi(values["TLS_PORT"]);
        mailDir = values["MAIL_DIR"];
        return true;
    }

    // The stored message whose envelope names `recipient`, without extension; empty if none.
    std::string FindMessage(const std::string& recipient) const {
        for (const auto& entry : std::filesystem::directory_iterator(mailDir)) {
            if (entry.path().extension() != ".eml") continue;
            std::string base = entry.path().string();
            base.resize(base.size() - 4);
            if (ReadFileText(base + ".rcpt").find(recipient) != std::string::npos) return base;
        }
        return {};
    }
};
