// The on-line windows against the test web server (tests/servers/http.sh): the version
// history page, the feedback form's three outcomes, the About box, the Help commands without
// a web server, and the weekly offer. With ORVANE_SCREENSHOT_DIR set, the windows are saved
// there as they show (online-*.png), to be looked at.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QUrl>
#include <QtTest>
#include <ctime>

#include "config/Settings.h"
#include "online/UpdateCheck.h"
#include "support/TempDir.h"
#include "support/TestHttpd.h"
#include "support/UiTest.h"
#include "ui/controls/HyperLink.h"
#include "ui/dialogs/AboutDlg.h"
#include "ui/dialogs/CheckUpdatesDlg.h"
#include "ui/dialogs/FeedbackDlg.h"
#include "ui/main/OnlineCommands.h"

namespace {

struct Message {
    QString text;
    QMessageBox::Icon icon;
};

// Saves a screenshot only when ORVANE_SCREENSHOT_DIR is set and not empty; otherwise nothing is
// grabbed. For example, the name "about" with the folder /tmp/shots gives
// /tmp/shots/online-about.png.
void Save(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) window.grab().save(QString("%1/online-%2.png").arg(folder, name));
}

}  // namespace

// QtTest runs initTestCase once, then init and cleanup around every private slot. So each test
// starts with a fresh home, settings loaded again, no captured messages, and Ok as the answer.
class OnlineDialogsTest : public QObject {
    Q_OBJECT

    TestHttpd m_server;
    // The home for one test: begun in init and ended in cleanup, so settings written by one test
    // do not reach the next.
    PerTestHome m_home;
    // Every message shown through Sink since the last init, in the order shown; tests read back()
    // for the latest.
    std::vector<Message> m_messages;
    // The button Sink returns for every message. A test sets it before the question it answers is
    // asked, such as Cancel for the browser question or Yes for the weekly offer.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;

    // Builds a sink that records each message instead of showing a box, and answers with m_answer.
    // The buttons offered are ignored, so the answer is returned whether or not it was one of
    // them. The lambda captures this, so it must not outlive the test object.
    MessageSink Sink() {
        return [this](const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons) {
            m_messages.push_back({text, icon});
            return m_answer;
        };
    }
    // Points a dialog at the test server under the given path prefix. The prefix selects what the
    // server does, such as "status500", "silent" or "record". The second field is empty and the
    // third is two seconds.
    WebConfig Config(const std::string& prefix) const {
        return WebConfig{m_server.Base(prefix), "", std::chrono::seconds(2)};
    }
    // Checks for a substring in any captured message, whatever its place in the list.
    bool Told(const QString& part) const {
        for (const Message& m : m_messages)
            if (m.text.contains(part)) return true;
        return false;
    }

private slots:
    // Loads the test web server once for all tests; if that fails, the run stops with the server's
    // own error text.
    void initTestCase() {
        std::string error;
        QVERIFY2(m_server.Load(error), error.c_str());
    }
    void init() {
        // The new home begins before the settings are loaded, so Load reads the settings of this
        // test's home.
        m_home.Begin();
        AppSettings().Load();
        m_messages.clear();
        m_answer = QMessageBox::Ok;
    }
    void cleanup() { m_home.End(); }

    void versionHistoryPageIsShownWithoutScripts() {
        // The "tags-lower/1.0.2" prefix serves a version history whose newest entry is 1.0.2.
        CCheckUpdatesDlg dialog(Config("tags-lower/1.0.2"));
        // The spy is attached before show, so a fetch that ends soon after show is still caught.
        QSignalSpy ended(&dialog, &CCheckUpdatesDlg::fetchEnded);
        dialog.show();
        // Before the fetch ends, the placeholder text is shown and the combo box is disabled,
        // still on its first choice.
        QCOMPARE(dialog.PlaceholderText(), QString("Retrieving version information..."));
        auto* combo = qobject_cast<QComboBox*>(dialog.Control(CCheckUpdatesDlg::kShowLatest));
        QCOMPARE(combo->currentText(), QString("updates for all versions"));
        QVERIFY(!combo->isEnabled());
        // Waits up to ten seconds for fetchEnded; the page is checked only after that.
        QVERIFY(ended.wait(10000));
        QVERIFY(dialog.IsPageShown());
        const QString page = dialog.Page()->toPlainText();
        QVERIFY2(page.contains("Version History") && page.contains("1.0.2: faster start-up"),
                 qPrintable(page));
        // The page must not contain the words "scripts never run", which the test's name ties to
        // the page's scripts.
        QVERIFY(!page.contains("scripts never run"));
        QVERIFY(dialog.Page()->isReadOnly());
        Save(dialog, "check-for-updates");
        // Larger, as maximised: the page takes the new room, Close keeps to the corner.
        dialog.resize(1100, 800);
        // The page grows by exactly the added width: at 1100 wide it must be 513 + 1100 −
        // kDesignWidth, so 513 is its width at the design width. QTRY is used because the layout
        // catches up through resize events.
        QTRY_COMPARE(dialog.Page()->width(), 513 + 1100 - CCheckUpdatesDlg::kDesignWidth);
        // Close stays 9 pixels from the right edge and 11 from the bottom, so at 1100×800 its
        // bottom-right is (1091, 789).
        QCOMPARE(dialog.Control(CCheckUpdatesDlg::kClose)->geometry().bottomRight(),
                 QPoint(1100 - 9, 800 - 11));
        Save(dialog, "check-for-updates-large");
    }

    void failedFetchSaysWhyInTheWindow() {
        // The "status500" prefix makes the fetch fail. The window keeps its placeholder and puts
        // the status in it instead of showing a page.
        CCheckUpdatesDlg dialog(Config("status500"));
        QSignalSpy ended(&dialog, &CCheckUpdatesDlg::fetchEnded);
        dialog.show();
        QVERIFY(ended.wait(10000));
        QVERIFY(!dialog.IsPageShown());
        QVERIFY2(dialog.PlaceholderText().contains("status 500"),
                 qPrintable(dialog.PlaceholderText()));
        Save(dialog, "check-for-updates-failed");
    }

    void feedbackIsSentAsTypedAndClosesTheForm() {
        CFeedbackDlg dialog(Config("record"));
        dialog.SetMessageSink(Sink());
        dialog.show();
        auto* comment = qobject_cast<QPlainTextEdit*>(dialog.Control(CFeedbackDlg::kComment));
        auto* email = qobject_cast<QLineEdit*>(dialog.Control(CFeedbackDlg::kEmail));
        auto* about = qobject_cast<QComboBox*>(dialog.Control(CFeedbackDlg::kAbout));
        // The About choice starts on its first entry.
        QCOMPARE(about->currentText(), QString("The program in general"));

        // A comment of only spaces and newlines counts as empty. It gives exactly one message, and
        // Submit stays enabled for another try.
        comment->setPlainText("   \n  ");
        dialog.OnSubmit();
        QCOMPARE(m_messages.size(), size_t(1));
        QCOMPARE(m_messages[0].text, QString("The 'Comment' field cannot be empty!"));
        QVERIFY(dialog.Control(CFeedbackDlg::kSubmit)->isEnabled());

        // Index 3 is the entry that the request body must carry as "A bug".
        about->setCurrentIndex(3);
        // The outer spaces must be trimmed, and the &, = and @ must be percent-encoded, giving
        // a%26b%3Dc%40example.org.
        email->setText("  a&b=c@example.org ");
        comment->setPlainText("  Disk 100% full & CPU = busy\nsecond line \xC3\xA4  ");
        Save(dialog, "feedback");
        // Attached before OnSubmit, so an end that follows at once is still recorded.
        QSignalSpy ended(&dialog, &CFeedbackDlg::sendEnded);
        dialog.OnSubmit();
        // These are checked straight after OnSubmit: while the send runs, Submit, the comment and
        // the first label are disabled. This requires the send not to finish inside OnSubmit.
        QVERIFY(!dialog.Control(CFeedbackDlg::kSubmit)->isEnabled());
        QVERIFY(!dialog.Control(CFeedbackDlg::kComment)->isEnabled());
        QVERIFY(!dialog.Control(CFeedbackDlg::kFirstLabel)->isEnabled());
        QVERIFY(ended.wait(10000));
        // The first argument of the first sendEnded emission is the outcome, compared as an int.
        QCOMPARE(ended.first().first().toInt(), int(FeedbackOutcome::Sent));
        QVERIFY(Told("Your feedback was sent successfully!"));
        // A successful send accepts the dialog, which closes the form.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        std::string body, json;
        // LastRecord returns what the "record" prefix kept of the last request. The body is
        // searched piece by piece as form encoding.
        QVERIFY(m_server.LastRecord(body, json));
        // The & on both sides show that about lies between other fields, with its space turned
        // into +.
        QVERIFY2(body.find("&about=A+bug&") != std::string::npos, body.c_str());
        QVERIFY2(body.find("&email=a%26b%3Dc%40example.org&") != std::string::npos, body.c_str());
        // Outer spaces are trimmed, the newline becomes %0A and % becomes %25, and each non-ASCII
        // byte is encoded on its own. No & follows, so the comment may end the body.
        QVERIFY2(body.find("&comment=Disk+100%25+full+%26+CPU+%3D+busy%0Asecond+line+%C3%A4") !=
                     std::string::npos,
                 body.c_str());
    }

    void failedFeedbackLeavesTheFormForAnotherTry() {
        struct Case {
            const char* prefix;
            FeedbackOutcome outcome;
            const char* told;
        };
        // A 500 status gives NoSuccess with its own text; a server that never answers gives
        // TransferError with a time-out text.
        const Case cases[] = {
            {"status500", FeedbackOutcome::NoSuccess, "Failed to get return code for operation."},
            {"silent", FeedbackOutcome::TransferError, "timed out"},
        };
        for (const Case& c : cases) {
            // Cleared for each case, so Told and back() see only this case's messages.
            m_messages.clear();
            CFeedbackDlg dialog(Config(c.prefix));
            dialog.SetMessageSink(Sink());
            dialog.show();
            qobject_cast<QPlainTextEdit*>(dialog.Control(CFeedbackDlg::kComment))
                ->setPlainText("x");
            QSignalSpy ended(&dialog, &CFeedbackDlg::sendEnded);
            dialog.OnSubmit();
            QVERIFY(ended.wait(10000));
            QCOMPARE(ended.first().first().toInt(), int(c.outcome));
            QVERIFY2(Told(c.told), c.prefix);
            // The last message about a failed send is shown as Critical.
            QCOMPARE(m_messages.back().icon, QMessageBox::Critical);
            // After a failure the form stays open with Submit enabled, so the user can send again.
            QVERIFY(dialog.Control(CFeedbackDlg::kSubmit)->isEnabled());
            QVERIFY(dialog.isVisible());
        }
    }

    void commandsWithoutWebServerSaySo() {
        // Set after init has loaded the settings, so the commands below see an empty web base.
        AppSettings().m_strWebBase = "";
        QWidget owner;
        COnlineCommands online(&owner);
        online.SetMessageSink(Sink());
        QStringList opened;
        // The opener records each target instead of opening it. An empty string means the target
        // opened, while a non-empty one is the reason it did not.
        online.SetLinkOpener([&](const QString& target) {
            opened << target;
            return QString();
        });
        online.CheckForUpdates();
        online.Feedback();
        // Each of the two commands shows exactly one message.
        QCOMPARE(m_messages.size(), size_t(2));
        QVERIFY(m_messages[0].text.contains("has no update server"));
        // Feedback speaks of feedback, not of updates.
        QVERIFY2(m_messages[1].text.startsWith("This build of Orvane has no web server to send "
                                               "feedback to."),
                 qPrintable(m_messages[1].text));
        QVERIFY(!m_messages[1].text.contains("update"));
        // The documentation falls back on the README, without asking about the browser.
        online.OnlineDocumentation();
        // With no server the README is opened without the browser question, so the count stays at
        // two.
        QCOMPARE(m_messages.size(), size_t(2));
        QCOMPARE(opened.size(), 1);
        QVERIFY2(opened[0].startsWith("file://") && opened[0].endsWith("README.md"),
                 qPrintable(opened[0]));
        // The weekly check makes no request.
        const int requests = m_server.RequestCount();
        QCOMPARE(online.StartWeeklyCheck(uint32_t(std::time(nullptr)), {}),
                 CWeeklyUpdateCheck::Start::NoServer);
        QCOMPARE(m_server.RequestCount(), requests);

        // With a base of another scheme, the update check's message quotes that base in single
        // quotes.
        AppSettings().m_strWebBase = "ftp://mirror.example.org";
        online.CheckForUpdates();
        QVERIFY(m_messages.back().text.contains("'ftp://mirror.example.org'"));
    }

    void documentationAsksThenOpensTheServersPage() {
        AppSettings().m_strWebBase = m_server.Base("docs");
        QWidget owner;
        COnlineCommands online(&owner);
        online.SetMessageSink(Sink());
        QStringList opened;
        online.SetLinkOpener([&](const QString& target) {
            opened << target;
            return QString();
        });
        // Cancel on the browser question opens nothing; the question is still recorded as the last
        // message.
        m_answer = QMessageBox::Cancel;
        online.OnlineDocumentation();
        QVERIFY(opened.isEmpty());
        QCOMPARE(m_messages.back().text,
                 QString("This will open your default web browser. Do you want to continue?"));
        m_answer = QMessageBox::Ok;
        online.OnlineDocumentation();
        // After Ok, the single target is the server's base with the documentation path, and the
        // query names the application and its version.
        QCOMPARE(opened, QStringList{QString::fromStdString(
                             m_server.Base("docs") +
                             "/cgi-bin/OnlineDocumentation.cgi?Application=Orvane&Version=1.0.1")});
    }

    // A page that cannot be opened is named with the reason, and the installed README is
    // opened instead; when that cannot be opened either, it is named with the manual page.
    void documentationThatCannotOpenFallsBackOnTheInstalledOnes() {
        AppSettings().m_strWebBase = m_server.Base("docs");
        const QString page = QString::fromStdString(
            m_server.Base("docs") +
            "/cgi-bin/OnlineDocumentation.cgi?Application=Orvane&Version=1.0.1");
        const QString why = "No program to open web links was found.";
        // Both cases of the README try: it opens, or it fails too.
        for (const bool readmeOpens : {true, false}) {
            m_messages.clear();
            QWidget owner;
            COnlineCommands online(&owner);
            online.SetMessageSink(Sink());
            QStringList tried;
            online.SetLinkOpener([&](const QString& target) {
                tried << target;
                return readmeOpens && target.startsWith("file://") ? QString() : why;
            });
            online.OnlineDocumentation();
            // The server's page is always tried first and the README second.
            QCOMPARE(tried.size(), 2);
            QCOMPARE(tried[0], page);
            QVERIFY2(tried[1].startsWith("file://") && tried[1].endsWith("README.md"),
                     qPrintable(tried[1]));
            const QString readme = QUrl(tried[1]).toLocalFile();
            // The browser question comes first and the warning second.
            QCOMPARE(m_messages.size(), size_t(2));  // the browser question, then this
            const Message& told = m_messages.back();
            QCOMPARE(told.icon, QMessageBox::Warning);
            // The part of the warning that both cases share: the link, the reason, then a blank
            // line. Only the ending differs.
            const QString first = "Can't open link '" + page + "'.\n\n" + why + "\n\n";
            QCOMPARE(told.text,
                     readmeOpens
                         ? first + "The installed documentation was opened instead: " + readme + "."
                         : first + "The installed documentation is " + readme +
                               ": read it in a text editor, or run 'man orvane' in a "
                               "terminal for the manual page.");
        }

        // Without a server the README is the documentation; one that cannot be opened is named
        // with the reason and where it lies.
        AppSettings().m_strWebBase = "";
        // Cleared so the single message below is this command's alone.
        m_messages.clear();
        QWidget owner;
        COnlineCommands online(&owner);
        online.SetMessageSink(Sink());
        QStringList tried;
        online.SetLinkOpener([&](const QString& target) {
            tried << target;
            return why;
        });
        online.OnlineDocumentation();
        // Only the README is tried, and there is no browser question, so it leaves one message.
        QCOMPARE(tried.size(), 1);
        QCOMPARE(m_messages.size(), size_t(1));
        QCOMPARE(m_messages[0].text, "Can't open link '" + tried[0] + "'.\n\n" + why +
                                         "\n\nThe installed documentation is " +
                                         QUrl(tried[0]).toLocalFile() +
                                         ": read it in a text editor, or run 'man orvane' in a "
                                         "terminal for the manual page.");
    }

    void weeklyOfferOpensCheckForUpdatesOnYes() {
        AppSettings().m_strWebBase = m_server.Base("tags-upper/1.0.3");
        // A last check of 0 makes the weekly check due at the current time.
        WriteLastUpdateCheck(0);
        QWidget owner;
        COnlineCommands online(&owner);
        online.SetMessageSink(Sink());
        // Yes accepts the offer, which must call the callback that counts opens.
        m_answer = QMessageBox::Yes;
        int opened = 0;
        // updateOffered is waited on because the check runs against the server in the background.
        QSignalSpy offered(&online, &COnlineCommands::updateOffered);
        QCOMPARE(online.StartWeeklyCheck(uint32_t(std::time(nullptr)), [&] { ++opened; }),
                 CWeeklyUpdateCheck::Start::Started);
        QVERIFY(offered.wait(10000));
        QCOMPARE(m_messages.back().text,
                 QString("Version 1.0.3 is available for download. Do you want more information?"));
        QCOMPARE(m_messages.back().icon, QMessageBox::Question);
        QCOMPARE(opened, 1);
        // After the check, the recorded time is no longer 0.
        QVERIFY(ReadLastUpdateCheck() != 0);
    }

    void aboutBoxShowsOnlyTheLinksOfTheBuild() {
        // With neither a website nor a support address, both link widgets are null, not merely
        // hidden.
        CAboutDlg bare("", "");
        QVERIFY(!bare.WebsiteLink() && !bare.SupportLink());
        QCOMPARE(qobject_cast<QLabel*>(bare.Control(CAboutDlg::kProductText))->text(),
                 QString("Orvane 1.0.1"));
        bare.show();
        Save(bare, "about-no-links");

        // With only a website, the support link exists but is hidden.
        CAboutDlg full("https://www.example.org", "");
        QVERIFY(full.WebsiteLink()->isVisibleTo(&full));
        QVERIFY(!full.SupportLink()->isVisibleTo(&full));
        QCOMPARE(full.WebsiteLink()->Target(), QString("https://www.example.org"));

        CAboutDlg both("https://www.example.org", "support@example.org");
        // The support target gets a mailto: prefix, while the shown text is the bare address.
        QCOMPARE(both.SupportLink()->Target(), QString("mailto:support@example.org"));
        QCOMPARE(both.SupportLink()->text(), QString("support@example.org"));
        both.show();
        Save(both, "about");

        // A year-month-day date is shown as month name, day and year.
        QCOMPARE(CAboutDlg::BuildDateText("2003-06-29"), QString("June 29, 2003"));
        const QString notices = CNoticesDlg::NoticesText();
        // The notices text must name every library in this list.
        for (const char* name :
             {"Qt 6", "libssh", "libcurl", "unixODBC", "eSpeak NG", "libsndfile"})
            QVERIFY2(notices.contains(name), name);
        CNoticesDlg noticesWindow;
        noticesWindow.show();
        Save(noticesWindow, "notices");
    }
};

ORVANE_UI_TEST(OnlineDialogsTest);
#include "online_dialogs_test.moc"
