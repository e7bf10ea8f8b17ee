// The three kinds of notification, each run on a thread of its own with its own event copy.
#include <ctime>

#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "platform/audio/AudioNotification.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/SmtpClient.h"
#include "rules/Notification.h"

void RunAudioNotification(const NotificationEvent& event, HostLogHandle& log) {
    log.Write(LOG_INFO, "Audio notification executed for host '" + event.hostName + "'");
    const CSettings& s = AppSettings();
    // A local copy, so filling the tags for this event leaves the stored setting unchanged.
    std::string text = s.m_strTTSText.Get();
    ExpandTags(text, event);
    AudioResult result =
        PlayAudioNotification(s.m_nAudioType, s.m_strWavFile.Get(), s.m_nPCSpeakerDuration, text);
    // A playback failure is only logged; the thread ends either way.
    if (!result.Ok()) log.Write(LOG_ERROR, result.error);
}

void RunVisualNotification(const NotificationEvent& event, HostLogHandle& log) {
    log.Write(LOG_INFO, "Visual notification executed for host '" + event.hostName + "'");
    INotificationSink* sink = GetNotificationSink();
    // Without a sink nothing is shown, though the log line above is still written.
    if (!sink) return;
    const CSettings& s = AppSettings();
    if (s.m_bDisplayBalloon) {
        std::string title =
            "Triggered event at " + event.triggerDate + " (" + event.triggerTime + ")";
        std::string text = "Host: " + event.hostName + " (" + event.hostAddress +
                           ").\nResource: " + event.resourceName + " (" + event.resourceType +
                           " index " + std::to_string(event.resourceIndex) +
                           ").\nRule: " + event.ruleText + ".";
        sink->ShowBalloon(title, text);
    }
    if (s.m_bFlashTray) sink->FlashTray(30);
    // This call returns only when the user closes the dialog, so this thread stays alive until
    // then.
    if (s.m_bDialogBox) sink->ShowTriggeredDialog(event);
}

// Subject and body arrive by value and are expanded in place, so the caller's templates stay
// unchanged.
SmtpRequest NotificationMail(const NotificationEvent& event, const std::string& server, int port,
                             std::string subject, std::string body) {
    SmtpRequest request;
    request.server = server;
    request.port = port;
    request.message.from = {kMailSenderName, kMailSenderAddress};
    request.message.mailer = std::string(kProductName) + " " + kProgramVersion;
    // Recipients come from the host's list captured in the event, not from the settings.
    request.message.to = ParseRecipientList(event.emailAddress);
    ExpandTags(subject, event);
    ExpandTags(body, event);
    request.message.subject = std::move(subject);
    request.message.body = std::move(body);
    return request;
}

void RunEmailNotification(const NotificationEvent& event, HostLogHandle& log) {
    log.Write(LOG_INFO, "Email notification executed for host '" + event.hostName + "'");
    const CSettings& s = AppSettings();
    SmtpRequest request = NotificationMail(event, s.m_strSMTPServer.Get(), s.m_nSMTPPort,
                                           s.m_strEmailSubject.Get(), s.m_strEmailBody.Get());
    // An empty list after parsing means no mail is sent; only the log records it, and the user
    // sees no error.
    if (request.message.to.empty()) {
        log.Write(LOG_ERROR, "No e-mail recipient is set for host '" + event.hostName +
                                 "'; no e-mail was sent.");
        return;
    }
    // Blocks this notification thread for the whole exchange, which is why logging goes through a
    // handle that stays valid after the host is gone.
    SmtpResult result = SendMail(request);
    if (result.Ok()) return;
    // The log gets the failure text plus the server's reply when there is one; the user sees the
    // failure text alone.
    std::string text = SmtpFailureText(result, request.server, request.port);
    log.Write(LOG_ERROR, text + (result.text.empty() ? "" : " " + result.text));
    if (INotificationSink* sink = GetNotificationSink()) sink->ShowError(text);
}
