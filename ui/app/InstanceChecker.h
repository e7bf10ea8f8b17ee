#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>
#include <optional>

// One program per user: the first instance publishes a local socket (in the user's runtime
// folder, readable by that user only); a later start hands its argument to it and ends.
// A start-up lock (flock on a file beside the socket) orders concurrent starts: the first
// instance holds it until its window is published, so a second one always finds it ready.
class CInstanceChecker {
public:
    // folder: where the lock and the socket live; empty: the user's runtime folder.
    explicit CInstanceChecker(QString folder = {});
    ~CInstanceChecker();
    CInstanceChecker(const CInstanceChecker&) = delete;
    CInstanceChecker& operator=(const CInstanceChecker&) = delete;

    // Waits, without a time limit, for the start-up lock.
    void LockStartup();
    void ReleaseStartup();
    bool FindRunningInstance() const;
    // Starts answering later instances: each hand-over calls onHandOver with the argument
    // (nothing when the later start had none) on the thread that owns the checker, and the
    // later instance waits until it returned. Releases the start-up lock.
    bool PublishWindow(std::function<void(std::optional<QString>)> onHandOver);
    // Passes the argument to the running instance and waits until it was handled.
    bool HandOverToRunningInstance(const std::optional<QString>& argument);

    QString MappingName() const;
    QString SocketPath() const;

private:
    QString m_folder;
    int m_lockFd = -1;
    QLocalServer m_server;
};
