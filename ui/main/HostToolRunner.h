#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

#include "app/HostCommands.h"

// Starts the host commands of the context menu and says when one fails: at once when its
// program cannot be started, and when the program ends with a failure within the first seconds
// (a URL opener without a browser, a terminal that cannot run). The window is never blocked
// while a program is watched, and a failure noticed later does not take the focus from what
// the user is typing meanwhile. User-interface thread only.
class CHostToolRunner : public QObject {
    Q_OBJECT
public:
    // Message boxes are shown over owner.
    explicit CHostToolRunner(QWidget* owner, QObject* parent = nullptr);

    void Run(HostCommandKind kind, const std::string& templ, const HostCommandTags& tags,
             std::chrono::milliseconds watchTime = kToolWatchTime);

    // The programs still watched.
    int Watching() const { return m_nWatching; }

signals:
    // A command failed; text is what the message box shows.
    void failed(const QString& text);

private:
    void ShowFailure(const QString& text, bool late);

    QPointer<QWidget> m_owner;
    int m_nWatching = 0;
};
