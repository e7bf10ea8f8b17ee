/*
 * Builds the E-mail settings page, whose server, port, subject and body fields are loaded from and
 * stored to CSettings. "Send test e-mail..." checks the server and port, asks for a recipient
 * (remembered for the next ask), and builds the mail with NotificationMail from a sample event. It
 * then sends the mail through a CBackgroundTask. m_bSending keeps the button off until the
 * completion callback reports the outcome and emits testFinished. A failure message joins the SMTP
 * failure text, the server's reply and advice naming the field to check.
 */
#include "ui/settings/EmailPage.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <ctime>

#include "config/Settings.h"
#include "platform/mail/SmtpClient.h"
#include "rules/Notification.h"
#include "ui/controls/ElidedText.h"
#include "ui/framework/TextConversion.h"
#include "ui/settings/StoredLines.h"

namespace {

// Used for both the test and OK, so a port of 0 or 65536 is refused.
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;

// What to do about a failed connection, naming the field of this page to check.
QString FieldAdvice(SmtpSuspectField field, int port) {
    // Each advice starts with a blank line so it reads as its own paragraph. None adds nothing.
    switch (field) {
        case SmtpSuspectField::Server:
            return "\n\nCheck the name in \"SMTP Server\": it does not name a reachable mail "
                   "server.";
        case SmtpSuspectField::Port:
            return QString(
                       "\n\nNo mail server accepts connections on port %1. Check the "
                       "\"SMTP Port\" (usually 25, 465 or 587) and that the server is "
                       "running.")
                .arg(port);
        case SmtpSuspectField::None:
            break;
    }
    return {};
}

}  // namespace

CEmailPage::CEmailPage(QWidget* parent) : CSettingsPage(parent) {
    BuildControls();
    LoadValues();
}

void CEmailPage::BuildControls() {
    // Places a label with id 0 in the left column at x 10 for the given row.
    auto label = [this](const char* text, int y) {
        auto* l = Place(new CElidedLabel(this), 0, 10, y, 84, 24);
        l->SetText(text);
        return l;
    };
    label("SMTP Server", 10);
    m_pServer = Place(new QLineEdit(this), kServerEdit, 98, 10, 372, 24);
    label("SMTP Port", 42);
    m_pPort = DigitsEdit(kPortEdit, 98, 42, 64, 24);
    m_pSendTest =
        Place(new QPushButton("Send test e-mail...", this), kSendTestButton, 330, 41, 140, 26);
    label("Subject", 74);
    m_pSubject = Place(new QLineEdit(this), kSubjectEdit, 98, 74, 372, 24);
    label("Body", 106);
    m_pBody = Place(new QPlainTextEdit(this), kBodyText, 98, 106, 372, 214);
    // Enter makes a new line here; Tab moves on, as in every other field.
    m_pBody->setTabChangesFocus(true);

    InitDialog();
    connect(m_pSendTest, &QPushButton::clicked, this, &CEmailPage::SendTestMail);
}

void CEmailPage::LoadValues() {
    const CSettings& s = AppSettings();
    m_pServer->setText(ToQString(s.m_strSMTPServer.Get()));
    m_pPort->setText(QString::number(s.m_nSMTPPort.load()));
    m_pSubject->setText(ToQString(s.m_strEmailSubject.Get()));
    m_pBody->setPlainText(LinesForEditor(s.m_strEmailBody.Get()));
}

std::optional<QString> CEmailPage::AskAddress() {
    // A test hook replaces the dialog. Both are given the last address used.
    if (m_askAddress) return m_askAddress(m_strLastAddress);
    bool ok = false;
    QString address =
        QInputDialog::getText(this, "Send Test E-mail", "Send a test e-mail to:", QLineEdit::Normal,
                              m_strLastAddress, &ok);
    // Cancel gives nullopt. OK with empty text still returns a value and is left to the address
    // check below.
    if (!ok) return std::nullopt;
    return address;
}

void CEmailPage::SetSending(bool on) {
    m_bSending = on;
    m_pSendTest->setEnabled(!on);
}

void CEmailPage::SendTestMail() {
    if (m_bSending) return;
    // Trimmed here, although OnAccept stores the server as typed.
    const std::string server = m_pServer->text().trimmed().toStdString();
    if (server.empty()) {
        Message("Please enter the SMTP server.");
        m_pServer->setFocus();
        return;
    }
    std::optional<int> port = ReadInteger(m_pPort, kMinPort, kMaxPort);
    if (!port) return;
    std::optional<QString> address = AskAddress();
    if (!address) return;
    // Remembered trimmed, even if the send fails later, so the next ask offers it again.
    m_strLastAddress = address->trimmed();

    NotificationEvent event = SampleNotificationEvent(std::time(nullptr));
    event.emailAddress = m_strLastAddress.toStdString();
    // Uses the subject and body as typed, not the stored ones. The body is converted the same way
    // OnAccept stores it.
    SmtpRequest request = NotificationMail(event, server, *port, m_pSubject->text().toStdString(),
                                           LinesForStore(m_pBody->toPlainText()));
    // An empty recipient list from NotificationMail is taken as a bad address, and nothing is
    // sent.
    if (request.message.to.empty()) {
        Message(QString("'%1' is not an e-mail address.").arg(m_strLastAddress));
        return;
    }

    SetSending(true);
    // A copy, so the completion message names the address this mail was sent to.
    const QString recipient = m_strLastAddress;
    m_sendTest.Start<SmtpResult>(
        this, [request](const CancelToken&) { return SendMail(request); },
        [this, recipient, server, port = *port](SmtpResult result) {
            SetSending(false);
            if (result.Ok()) {
                Message(QString("The test e-mail to %1 was accepted by %2:%3.")
                            .arg(recipient, ToQString(server))
                            .arg(port),
                        QMessageBox::Information);
            } else {
                QString text = ToQString(SmtpFailureText(result, server, port));
                // The server's reply is appended only when there is one.
                if (!result.text.empty()) text += "\n\n" + ToQString(result.text);
                text += FieldAdvice(SmtpFieldToCheck(result), port);
                Message(text);
            }
            emit testFinished();
        });
}

bool CEmailPage::OnAccept() {
    // Only the port is checked. An empty server can be stored here even though the test needs one.
    std::optional<int> port = ReadInteger(m_pPort, kMinPort, kMaxPort);
    if (!port) return false;
    CSettings& s = AppSettings();
    s.m_strSMTPServer = m_pServer->text().toStdString();
    s.m_nSMTPPort = *port;
    s.m_strEmailSubject = m_pSubject->text().toStdString();
    s.m_strEmailBody = LinesForStore(m_pBody->toPlainText());
    return true;
}
