#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "online/UpdateCheck.h"
#include "online/WebService.h"
#include "ui/framework/MessageSink.h"

// The Help menu's commands over the product's web server, with their messages: no server in
// this build, an invalid server setting, or no connection. The sink, when set, answers the
// messages and questions instead of message boxes (tests). User-interface thread only.
class COnlineCommands : public QObject {
    Q_OBJECT

public:
    explicit COnlineCommands(QWidget* owner);
    ~COnlineCommands() override;

    void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }

    // "Check For Updates...": the version history window.
    void CheckForUpdates();
    // "Feedback...": the feedback form.
    void Feedback();
    // "Online Documentation..." and F1: the documentation page in the user's browser after
    // asking, or without a server the installed README. A page that cannot be opened is named
    // with the reason, and the installed README (else the manual page) is offered instead.
    void OnlineDocumentation();
    // "About Orvane...".
    void About();

    // The weekly check at start-up (when the setting CheckUpdates is on); offers a newer
    // version with a question whose Yes runs openUpdates. now: seconds since 1970.
    CWeeklyUpdateCheck::Start StartWeeklyCheck(uint32_t now, std::function<void()> openUpdates);
    // Waits for the weekly check's worker (tests).
    void WaitForWeeklyCheck() { m_weekly.Wait(); }

    // What opens the documentation, in place of the desktop's opener (tests): empty when it
    // opened the target, else why not (as CHyperLink::OpenTarget).
    void SetLinkOpener(std::function<QString(const QString& target)> opener) {
        m_opener = std::move(opener);
    }

signals:
    // The weekly check has offered a version and the question was answered.
    void updateOffered(const QString& version);

private:
    // The configured server, when there is one and it can be reached; otherwise nullopt after
    // telling the user why (noServer: what the command says without a server).
    std::optional<WebConfig> ReachableServer(const char* noServer = kNoWebServerText);
    QMessageBox::StandardButton Tell(const QString& text, QMessageBox::Icon icon,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // Empty when the target was opened, else why not.
    QString Open(const QString& target);
    // Opens the installed README; webFailure (when not empty) says why the web page did not
    // open and comes first in what is told.
    void OpenInstalledDocumentation(const QString& webFailure);

    QPointer<QWidget> m_owner;
    MessageSink m_sink;
    std::function<QString(const QString&)> m_opener;
    CWeeklyUpdateCheck m_weekly;
};
