#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "ui/framework/BackgroundTask.h"
#include "ui/settings/SettingsPage.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The Email page of the Settings dialog (151): the SMTP server and port and the subject and
// body of notification mails. "Send test e-mail..." asks for one address and mails it through
// the values typed (not yet stored), its tags filled from a sample event, on a worker thread;
// the server's answer is told when it is over. User-interface thread only.
class CEmailPage : public CSettingsPage {
    Q_OBJECT

public:
    enum DialogControl : int {
        kServerEdit = 1196,
        kPortEdit = 1197,
        kSubjectEdit = 1200,
        kBodyText = 1201,
        kSendTestButton = 1483,
    };

    // Asks where the test mail goes, suggesting the last address; nullopt when cancelled.
    using AddressQuestion = std::function<std::optional<QString>(const QString& suggestion)>;

    explicit CEmailPage(QWidget* parent = nullptr);

    // What "Send test e-mail..." does: checks server and port, asks for the address and sends.
    void SendTestMail();
    // True while a test mail is on its way.
    bool IsSending() const { return m_bSending; }

    // Replaces the address question (tests).
    void SetAddressQuestion(AddressQuestion question) { m_askAddress = std::move(question); }

signals:
    // A test mail was accepted or failed; its outcome has been told.
    void testFinished();

protected:
    bool OnAccept() override;

private:
    void BuildControls();
    void LoadValues();
    std::optional<QString> AskAddress();
    void SetSending(bool on);

    AddressQuestion m_askAddress;
    QString m_strLastAddress;
    bool m_bSending = false;
    // The test mail on its way; closing the page drops its outcome.
    CBackgroundTask m_sendTest;

    QLineEdit* m_pServer = nullptr;
    QLineEdit* m_pPort = nullptr;
    QLineEdit* m_pSubject = nullptr;
    QPlainTextEdit* m_pBody = nullptr;
    QPushButton* m_pSendTest = nullptr;
};
