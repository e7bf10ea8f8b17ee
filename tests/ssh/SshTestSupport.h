#pragma once

#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/ssh/SshConnection.h"
#include "support/ServerState.h"
#include "support/TempDir.h"

// The test sshd that tests/servers/sshd.sh started, as its state file describes it.
struct TestSshd {
    std::string stateDir;
    int port = 0;
    int kbdPort = 0;
    int brokenPort = 0;
    bool ipv6 = false;  // PORT is served on [::1] too
    std::string user, password, clientKey, hostKey;

    // From <dir>/env; dir defaults to $ORVANE_TEST_STATE. False with a reason.
    bool Load(std::string& error, std::string dir = {}) {
        if (dir.empty()) {
            const char* env = ::getenv("ORVANE_TEST_STATE");
            dir = env ? env : "/tmp/orvane-test-sshd";
        }
        stateDir = dir;
        auto values = ReadServerState(dir + "/env");
        if (values["PORT"].empty()) {
            error = "no test sshd state in " + dir + " (run tests/servers/sshd.sh start as root)";
            return false;
        }
        port = std::stoi(values["PORT"]);
        kbdPort = std::stoi(values["KBD_PORT"]);
        brokenPort = std::stoi(values["BROKEN_PORT"]);
        user = values["USER"];
        password = values["PASSWORD"];
        clientKey = values["CLIENT_KEY"];
        hostKey = values["HOST_KEY"];
        ipv6 = values["IPV6"] == "1";
        return true;
    }

    std::string HostPort(int p) const { return "127.0.0.1:" + std::to_string(p); }
    // The known_hosts form of a host on a port other than 22.
    static std::string KnownHostsName(const std::string& name, int p) {
        return "[" + name + "]:" + std::to_string(p);
    }
    std::string KnownHostsLine(int p, const std::string& name = "127.0.0.1") const {
        return KnownHostsName(name, p) + " " + hostKey + "\n";
    }

    SshTarget PasswordTarget(int p) const {
        SshTarget target;
        target.host = HostPort(p);
        target.address = "127.0.0.1";
        target.login = true;
        target.user = user;
        target.password = password;
        target.connectTimeoutSeconds = 10;
        return target;
    }
};

// A scratch HOME with its own ~/.ssh for the life of the object.
class TestHome {
public:
    TestHome() : m_env(m_dir) { std::filesystem::create_directories(SshDir()); }
    std::string SshDir() const { return m_dir / ".ssh"; }
    std::string KnownHosts() const { return SshDir() + "/known_hosts"; }
    void Write(const std::string& name, const std::string& text) {
        WriteFileText(SshDir() + "/" + name, text);
        ::chmod((SshDir() + "/" + name).c_str(), 0600);
    }
    void CopyKey(const std::string& from, const std::string& name) {
        Write(name, ReadFileText(from));
    }

private:
    TempDir m_dir;
    ScopedXdgHome m_env;
};

// Runs a command on a logged-in session and returns its standard output.
inline std::string RunRemote(ssh_session_struct* session, const std::string& command) {
    std::string out;
    ssh_channel channel = ssh_channel_new(session);
    if (!channel) {
        return out;
    }
    if (ssh_channel_open_session(channel) == SSH_OK &&
        ssh_channel_request_exec(channel, command.c_str()) == SSH_OK) {
        char buf[4096];
        int n;
        while ((n = ssh_channel_read(channel, buf, sizeof buf, 0)) > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        }
        ssh_channel_close(channel);
    }
    ssh_channel_free(channel);
    return out;
}

// A TCP port on 127.0.0.1 that completes connections and then never says a word.
class SilentListener {
public:
    SilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            m_port = ntohs(addr.sin_port);
        }
    }
    ~SilentListener() { ::close(m_fd); }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens.
inline int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Standard output of a shell command line built by the test itself.
inline std::string ShellOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = ::fread(buf, 1, sizeof buf, pipe)) > 0) {
            out.append(buf, n);
        }
        ::pclose(pipe);
    }
    return out;
}
