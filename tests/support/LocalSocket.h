/*
 * Holds a loopback TCP port for the object's lifetime, lets the kernel choose the number, reports
 * it through Port(), and closes the descriptor in the destructor.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

// A socket on 127.0.0.1 that holds a port: listening (accepted by the kernel, never answered)
// or only bound (connections refused).
class LocalSocket {
public:
    // addr is value-initialized, so its port is zero and bind takes any free port; getsockname
    // then reads back which one.
    explicit LocalSocket(bool listening) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            (listening && listen(m_fd, 4) != 0) ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            // The test is marked failed, Port() stays 0, and a socket already made is still closed
            // by the destructor.
            ADD_FAILURE() << "cannot set up a local socket";
            return;
        }
        m_port = ntohs(addr.sin_port);
    }
    ~LocalSocket() {
        if (m_fd >= 0) close(m_fd);
    }
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
