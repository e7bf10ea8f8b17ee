#pragma once

#include <QObject>
#include <string>

#include "engine/EngineTypes.h"
#include "engine/Pdh.h"
#include "logging/DatabaseLogWriter.h"
#include "rules/NotificationEvent.h"

// What worker threads send the main window: collector status notices, the database writers'
// give-up warning and visual notifications. Each call is carried to the user-interface thread
// as a queued Qt call; the calls the senders wait on (the warning, the triggered dialog)
// return once the user has closed the box. The sink installs itself process-wide for its
// lifetime.
class MainWindowSink : public QObject,
                       public IHostStatusSink,
                       public IShowErrorSink,
                       public INotificationSink {
    Q_OBJECT
public:
    MainWindowSink();
    ~MainWindowSink() override;

    void PostHostStatus(HostStatus code, CPDH* host) override;
    void ShowError(const std::string& text) override;
    void ShowBalloon(const std::string& title, const std::string& text) override;
    void FlashTray(int seconds) override;
    void ShowTriggeredDialog(const NotificationEvent& event) override;

    // Ends the waits of senders whose box is still open (the program is closing).
    void ReleaseWaiters();

signals:
    void hostStatus(int code, CPDH* host);
    // Shown and closed on the user-interface thread; done() is called when the user closed it.
    void errorBox(const QString& text, std::function<void()> done);
    void balloon(const QString& title, const QString& text);
    void flash(int seconds);
    void triggeredDialog(const NotificationEvent& event, std::function<void()> done);

private:
    void WaitUntilClosed(const std::function<void(std::function<void()>)>& show);

    struct Waiters;
    std::shared_ptr<Waiters> m_waiters;
};
