#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// Announces on the test's Avahi daemon (tests/servers/avahi.sh) for the life of the object:
// each Add runs one avahi-publish, which keeps its records published until it is ended.
class AvahiPublisher {
public:
    AvahiPublisher() = default;
    AvahiPublisher(const AvahiPublisher&) = delete;
    AvahiPublisher& operator=(const AvahiPublisher&) = delete;
    ~AvahiPublisher() { Withdraw(); }

    // A host name with its address: "alpha.local", "10.78.0.11".
    void Host(const std::string& name, const std::string& address) {
        Run({"-a", "-R", name, address});
    }
    // A service of `host` in `domain` ("" for the daemon's own), with TXT items.
    void Service(const std::string& host, const std::string& title, const std::string& type,
                 int port, const std::vector<std::string>& txt = {},
                 const std::string& domain = "") {
        std::vector<std::string> args = {"-s", "-H", host};
        if (!domain.empty()) args.insert(args.end(), {"-d", domain});
        args.insert(args.end(), {title, type, std::to_string(port)});
        args.insert(args.end(), txt.begin(), txt.end());
        Run(args);
    }
    // Ends every announcement of this publisher.
    void Withdraw() {
        for (pid_t pid : m_pids) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        m_pids.clear();
    }

private:
    void Run(std::vector<std::string> args) {
        args.insert(args.begin(), "avahi-publish");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "avahi-publish", &actions, nullptr, argv.data(), environ) == 0)
            m_pids.push_back(pid);
        posix_spawn_file_actions_destroy(&actions);
    }

    std::vector<pid_t> m_pids;
};
