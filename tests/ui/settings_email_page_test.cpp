// The Email page of the Settings dialog: its values reach the settings only through Accept,
// the port is checked, and "Send test e-mail..." mails the typed (unsaved) values to the test
// SMTP server with the tags filled from a sample event, or tells why the server could not be
// used.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <optional>
#include <random>

#include "config/Settings.h"
#include "support/TempDir.h"
#include "support/TestSmtpd.h"
#include "support/UiTest.h"
#include "ui/controls/ElidedText.h"
#include "ui/settings/EmailPage.h"

namespace {

// A port on 127.0.0.1 that is bound but not listening, so connections to it are refused.
class RefusingPort {
public:
    // Binding to port 0 on loopback lets the system pick a free port, which getsockname then reads
    // back. Without listen, connections to that port are refused.
    RefusingPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            // Set only if socket, bind and getsockname all succeed; otherwise the port stays 0,
            // which the test checks for.
            m_port = ntohs(addr.sin_port);
        }
    }
    ~RefusingPort() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Copying is deleted so the socket is closed exactly once, by the one owner.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// An outer dialog that notes the keys a page passes on to it.
class OuterDialog : public QDialog {
public:
    QList<int> keys;

protected:
    // Records every key that reaches the dialog; a key a child page leaves unhandled propagates
    // here.
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

std::string UniqueAddress(const char* who) {
    // A freshly seeded 64-bit random number makes each run's address distinct, so a lookup on the
    // test server finds this run's mail and not an older one.
    std::mt19937_64 engine{std::random_device{}()};
    return std::string(who) + "+" + std::to_string(engine()) + "@example.test";
}

}  // namespace

class EmailPageTest : public QObject {
    Q_OBJECT

private:
    PerTestHome m_home;
    QStringList m_messages;
    QList<QMessageBox::Icon> m_icons;
    QStringList m_suggestions;
    std::optional<QString> m_answer;

    void Watch(CEmailPage& page) {
        // Records each message and its icon and always answers Ok; the button set is ignored.
        page.SetMessageSink([this](const QString& text, QMessageBox::Icon icon, auto) {
            m_messages << text;
            m_icons << icon;
            return QMessageBox::Ok;
        });
        // Records the address the page suggests and replies with m_answer; an empty optional plays
        // the user cancelling the question.
        page.SetAddressQuestion([this](const QString& suggestion) {
            m_suggestions << suggestion;
            return m_answer;
        });
    }
    static QLineEdit* Edit(CEmailPage& page, int id) {
        auto* edit = qobject_cast<QLineEdit*>(page.Control(id));
        // Stops the whole test run if the id is not a line edit, rather than letting a null
        // pointer be used later.
        if (!edit) qFatal("field %d missing", id);
        return edit;
    }
    static QPlainTextEdit* Body(CEmailPage& page) {
        return qobject_cast<QPlainTextEdit*>(page.Control(CEmailPage::kBodyText));
    }
    static void Fill(CEmailPage& page, const QString& server, const QString& port,
                     const QString& subject, const QString& body) {
        Edit(page, CEmailPage::kServerEdit)->setText(server);
        Edit(page, CEmailPage::kPortEdit)->setText(port);
        Edit(page, CEmailPage::kSubjectEdit)->setText(subject);
        Body(page)->setPlainText(body);
    }
    // Presses "Send test e-mail..." and waits for the outcome.
    bool Send(CEmailPage& page) {
        // The spy exists before the click, so a send that finishes inside the click is counted and
        // the wait is skipped. Returns false only if nothing finishes within 90 seconds.
        QSignalSpy finished(&page, &CEmailPage::testFinished);
        qobject_cast<QPushButton*>(page.Control(CEmailPage::kSendTestButton))->click();
        return finished.count() == 1 || finished.wait(90000);
    }
    // Settings that must not be used nor changed by a test mail.
    static void StoreOthers() {
        CSettings& s = AppSettings();
        s.m_strSMTPServer = "stored.invalid";
        s.m_nSMTPPort = 2525;
        s.m_strEmailSubject = "stored subject";
        s.m_strEmailBody = "stored body";
    }
    static void ExpectOthersKept() {
        CSettings& s = AppSettings();
        QCOMPARE(s.m_strSMTPServer.Get(), std::string("stored.invalid"));
        QCOMPARE(s.m_nSMTPPort.load(), 2525);
        QCOMPARE(s.m_strEmailSubject.Get(), std::string("stored subject"));
        QCOMPARE(s.m_strEmailBody.Get(), std::string("stored body"));
    }

private slots:
    void init() {
        m_home.Begin();
        // The recorders are cleared as well, so messages and suggestions from one test never count
        // in the next.
        AppSettings().Load();  // the defaults of a new user
        m_messages.clear();
        m_icons.clear();
        m_suggestions.clear();
        m_answer.reset();
    }
    void cleanup() { m_home.End(); }

    void showsTheStoredValuesAndStoresTheTypedOnes() {
        CSettings& s = AppSettings();
        const std::string storedBody = s.m_strEmailBody.Get();
        // The default body holds CRLF line ends, while the page must show it with bare newlines.
        QVERIFY(storedBody.find("\r\n") != std::string::npos);
        {
            CEmailPage page;
            Watch(page);
            QCOMPARE(Edit(page, CEmailPage::kServerEdit)->text(), QStringLiteral("localhost"));
            QCOMPARE(Edit(page, CEmailPage::kPortEdit)->text(), QStringLiteral("25"));
            QCOMPARE(Edit(page, CEmailPage::kSubjectEdit)->text(),
                     QString::fromStdString(s.m_strEmailSubject.Get()));
            QVERIFY(!Body(page)->toPlainText().contains('\r'));
            // Accepting the untouched page turns the newlines back into CRLF, so the stored body
            // is the same string again.
            QVERIFY(page.Accept());
            QCOMPARE(s.m_strEmailBody.Get(), storedBody);
        }
        CEmailPage page;
        Watch(page);
        Fill(page, "mail.example.test", "587", "Alert #HOSTNAME#", "line one\nline two\n");
        // Typed values stay in the page until Accept; the setting still holds the default server.
        QCOMPARE(s.m_strSMTPServer.Get(), std::string("localhost"));
        QVERIFY(page.Accept());
        QCOMPARE(s.m_strSMTPServer.Get(), std::string("mail.example.test"));
        QCOMPARE(s.m_nSMTPPort.load(), 587);
        QCOMPARE(s.m_strEmailSubject.Get(), std::string("Alert #HOSTNAME#"));
        // Each "\n" typed in the body is stored as "\r\n".
        QCOMPARE(s.m_strEmailBody.Get(), std::string("line one\r\nline two\r\n"));
        QVERIFY(m_messages.isEmpty());
    }

    void refusesAPortOutOfRange() {
        struct Case {
            QString port;
            QString message;
        };
        // "99999999999" does not fit an integer, so it gets the plain integer message rather than
        // the range one given for 0 and 65536.
        const Case cases[] = {{"", "Please enter an integer."},
                              {"0", "Please enter an integer between 1 and 65535."},
                              {"65536", "Please enter an integer between 1 and 65535."},
                              {"99999999999", "Please enter an integer."}};
        for (const Case& c : cases) {
            // Resets the recorders and settings for each case, as init does before a test.
            init();
            StoreOthers();
            CEmailPage page;
            Watch(page);
            Fill(page, "new.example.test", c.port, "new subject", "new body");
            QVERIFY(!page.Accept());
            QVERIFY(!page.IsAccepted());
            QCOMPARE(m_messages, QStringList{c.message});
            ExpectOthersKept();
            // The test mail checks the same field before asking anything.
            m_messages.clear();
            // Pressing send with the bad port must give the same message and never reach the
            // address question or start sending.
            qobject_cast<QPushButton*>(page.Control(CEmailPage::kSendTestButton))->click();
            QCOMPARE(m_messages, QStringList{c.message});
            QVERIFY(m_suggestions.isEmpty());
            QVERIFY(!page.IsSending());
        }
    }

    void aTestMailReachesTheServerWithItsTagsFilled() {
        TestSmtpd smtpd;
        std::string error;
        QVERIFY2(smtpd.Load(error), error.c_str());
        StoreOthers();
        CEmailPage page;
        Watch(page);
        // Every tag in the subject and body must be replaced with values from the page's sample
        // event.
        Fill(page, "127.0.0.1", QString::number(smtpd.port),
             "Test: #RESOURCETYPE# on #HOSTNAME# (#HOSTIP#)",
             "Rule: #RULE#\nValue: #CURRENTVALUE# (index #RESOURCEINDEX#)\nAt #TRIGGERDATE#");
        const std::string address = UniqueAddress("ops");
        // The answer holds a display name around the address; the server is searched for the bare
        // address.
        m_answer = "Ops Team <" + QString::fromStdString(address) + ">";

        QSignalSpy finished(&page, &CEmailPage::testFinished);
        qobject_cast<QPushButton*>(page.Control(CEmailPage::kSendTestButton))->click();
        // The button waits while the mail is on its way; the window does not.
        QVERIFY(page.IsSending());
        QVERIFY(!page.Control(CEmailPage::kSendTestButton)->isEnabled());
        QVERIFY(finished.wait(90000));
        QVERIFY(page.Control(CEmailPage::kSendTestButton)->isEnabled());

        QCOMPARE(m_messages.size(), 1);
        // The success message quotes the answer as typed, display name included, and the server as
        // host:port.
        QCOMPARE(m_messages[0], QString("The test e-mail to %1 was accepted by 127.0.0.1:%2.")
                                    .arg(*m_answer)
                                    .arg(smtpd.port));
        QCOMPARE(m_icons[0], QMessageBox::Information);
        const std::string base = smtpd.FindMessage(address);
        QVERIFY2(!base.empty(), "the server holds no message for the address");
        QCOMPARE(ReadFileText(base + ".subject"),
                 std::string("Test: CPU on localhost (127.0.0.1)"));
        const std::string body = ReadFileText(base + ".body");
        // No '#' may remain in the body, so every tag was filled; the value line shows "95 %" and
        // index 0 between CRLF line ends.
        QVERIFY2(body.find('#') == std::string::npos, body.c_str());
        QVERIFY2(body.find("Rule: Trigger when") != std::string::npos, body.c_str());
        QVERIFY2(body.find("\r\nValue: 95 % (index 0)\r\nAt ") != std::string::npos, body.c_str());
        // Testing stores nothing.
        ExpectOthersKept();

        // The next test mail suggests the last address; cancelling sends nothing.
        m_messages.clear();
        m_answer.reset();
        qobject_cast<QPushButton*>(page.Control(CEmailPage::kSendTestButton))->click();
        // The first question suggested an empty address; the second suggests the last address
        // answered.
        QCOMPARE(m_suggestions,
                 QStringList({"", "Ops Team <" + QString::fromStdString(address) + ">"}));
        // The empty answer cancels, so nothing is sent and no message is shown.
        QVERIFY(!page.IsSending());
        QVERIFY(m_messages.isEmpty());
    }

    void aServerThatCannotBeUsedIsTold() {
        RefusingPort refusing;
        // A port of 0 would mean the socket could not be set up, and the test cannot go on without
        // a refusing port.
        QVERIFY(refusing.Port() > 0);
        CEmailPage page;
        Watch(page);
        m_answer = QString::fromStdString(UniqueAddress("nobody"));
        Fill(page, "127.0.0.1", QString::number(refusing.Port()), "s", "b");
        // Send returns once testFinished fires, failures included, so a refused connection still
        // ends the wait.
        QVERIFY(Send(page));
        QCOMPARE(m_messages.size(), 1);
        const QString first =
            QString("Failed to connect to SMTP server (127.0.0.1:%1).").arg(refusing.Port());
        QVERIFY2(m_messages[0].startsWith(first), qPrintable(m_messages[0]));
        // A refused connection names the field to check.
        QVERIFY2(m_messages[0].endsWith(QString("No mail server accepts connections on port %1. "
                                                "Check the \"SMTP Port\" (usually 25, 465 or "
                                                "587) and that the server is running.")
                                            .arg(refusing.Port())),
                 qPrintable(m_messages[0]));
        // Failure is shown with a warning icon, while success uses an information icon.
        QCOMPARE(m_icons[0], QMessageBox::Warning);

        // Fields and answers that cannot make a mail are refused before anything is sent.
        struct Case {
            QString server;
            std::optional<QString> answer;
            QString message;
        };
        // Each case is refused before any connection is made: an empty server by the server check,
        // and an empty or malformed answer by the address check. The exact text quotes the answer
        // between single quotes.
        const Case cases[] = {
            {"", QString("a@example.test"), "Please enter the SMTP server."},
            {"127.0.0.1", QString(""), "'' is not an e-mail address."},
            {"127.0.0.1", QString("b> <c"), "'b> <c' is not an e-mail address."},
        };
        for (const Case& c : cases) {
            m_messages.clear();
            m_answer = c.answer;
            // The port field still names the refusing port, so these cases pass only because
            // checking comes before sending.
            Edit(page, CEmailPage::kServerEdit)->setText(c.server);
            qobject_cast<QPushButton*>(page.Control(CEmailPage::kSendTestButton))->click();
            QCOMPARE(m_messages, QStringList{c.message});
            QVERIFY(!page.IsSending());
        }
    }

    void enterMakesANewLineOnlyInTheBody() {
        OuterDialog outer;
        // The page is a child of the outer dialog, so keys it does not handle propagate to that
        // dialog.
        auto* page = new CEmailPage(&outer);
        Body(*page)->setPlainText("one");
        Body(*page)->moveCursor(QTextCursor::End);
        QTest::keyClick(Body(*page), Qt::Key_Return);
        QTest::keyClicks(Body(*page), "two");
        QCOMPARE(Body(*page)->toPlainText(), QStringLiteral("one\ntwo"));
        // Lets any posted key events be delivered before checking that none reached the outer
        // dialog.
        QCoreApplication::processEvents();
        QVERIFY(outer.keys.isEmpty());

        // Return in a single-line field is not used by the page, so it must reach the outer
        // dialog, where it can trigger the default button.
        QTest::keyClick(Edit(*page, CEmailPage::kSubjectEdit), Qt::Key_Return);
        QTRY_COMPARE(outer.keys, QList<int>{Qt::Key_Return});
    }

    void nothingIsCutOff() {
        CEmailPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (QPushButton* button : page.findChildren<QPushButton*>()) {
            // Each button must be at least as wide as its size hint so its text is not clipped.
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
        }
        const QList<CElidedLabel*> labels = page.findChildren<CElidedLabel*>();
        // The page has exactly four elided labels, and none may need eliding at the page's own
        // size.
        QCOMPARE(labels.size(), 4);
        for (CElidedLabel* label : labels) QVERIFY2(!label->IsElided(), qPrintable(label->text()));
        for (QWidget* w : page.findChildren<QWidget*>()) {
            if (!w->isWindow() && w->parentWidget() == &page) {
                // right() and bottom() are the last pixel inside, so they must stay below the
                // design width and height of the page.
                QVERIFY(w->geometry().right() < CSettingsPage::kWidth);
                QVERIFY(w->geometry().bottom() < CSettingsPage::kHeight);
            }
        }
    }
};

ORVANE_UI_TEST(EmailPageTest);
#include "settings_email_page_test.moc"
