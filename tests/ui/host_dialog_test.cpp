// The Add Host / Edit Host dialog: validation, duplicate refusal, the remembered choices, the
// trigger modes, and checking a host of the test sshd with its passwords and host key.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "config/Registry.h"
#include "engine/MachineConnector.h"
#include "session/Session.h"
#include "ssh/SshTestSupport.h"
#include "support/UiTest.h"
#include "ui/dialogs/HostDlg.h"
#include "ui/framework/ProgressDlg.h"

namespace {

// Records messages and questions instead of showing them; questions take the queued answers
// (No when none is left).
class RecordingHostDlg : public CHostDlg {
public:
    using CHostDlg::CHostDlg;
    // Every message and question text, in the order the dialog raised them; tests compare it to
    // the exact list they expect.
    QStringList messages;
    // Replies for AskYesNo, taken from the front; once the list is empty each further question
    // gets No, so a test that queues too few answers sees the dialog refuse.
    QList<bool> answers;
    // When set, the progress shown during verification is cancelled as soon as its loop runs.
    bool cancelProgress = false;
    // How often the triggers editor was reached; stays 0 when OnTriggers stopped at validation or
    // at the connection check.
    int triggersOpened = 0;

protected:
    // Recording instead of showing keeps the test from blocking on a modal box.
    void ShowMessage(const QString& text, QMessageBox::Icon) override { messages << text; }
    // Questions are recorded in the same list as messages, so a test's message count includes
    // them.
    bool AskYesNo(const QString& text, QMessageBox::Icon) override {
        messages << text;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    int RunProgress(CProgressDlg& progress) override {
        // A zero-delay single shot queues reject to run once the base class is running the
        // progress dialog, so the cancel takes the dialog's own cancel path.
        if (cancelProgress) QTimer::singleShot(0, &progress, &CProgressDlg::reject);
        // The base implementation still runs, so the check really connects unless cancelled.
        return CHostDlg::RunProgress(progress);
    }
    // Stands in for the triggers editor: it adds one CPU trigger to the copy it is handed and
    // reports OK, so a test can see through GetHost whether the copy was taken back.
    bool RunTriggersDialog(CHost& copy) override {
        ++triggersOpened;
        copy.AddTrigger(RK_CPU, 0, "chosen");
        return true;
    }
};

// Looks a control up by its dialog id; qobject_cast gives null both when the id is missing and
// when the control has another type, and qFatal stops the whole run in either case.
template <typename T>
T* Get(const CHostDlg& dialog, int id) {
    T* control = qobject_cast<T*>(dialog.Control(id));
    if (!control) qFatal("control %d missing", id);
    return control;
}

// Fills the fields as a user would; the defaults give a host with no login and no connection
// check.
void Enter(CHostDlg& dialog, const QString& host, bool login = false, const QString& user = {},
           const QString& password = {}, bool verify = false) {
    Get<QComboBox>(dialog, CHostDlg::kHostCombo)->setEditText(host);
    Get<QCheckBox>(dialog, CHostDlg::kLoginCheck)->setChecked(login);
    Get<QLineEdit>(dialog, CHostDlg::kUserEdit)->setText(user);
    Get<QLineEdit>(dialog, CHostDlg::kPasswordEdit)->setText(password);
    Get<QCheckBox>(dialog, CHostDlg::kVerifyCheck)->setChecked(verify);
}

// result() stays at Rejected while every accept() was refused, so this tells whether the dialog
// let the entry through.
bool Accepted(const CHostDlg& dialog) {
    return dialog.result() == QDialog::Accepted;
}

// 99 stands for "not stored": it is returned both when the dialog's settings key cannot be opened
// and when the value is absent.
uint32_t ReadDword(const char* name) {
    CRegistry reg;
    uint32_t value = 99;
    if (reg.Create(HKEY_CURRENT_USER, "%s", CHostDlg::kRegistryKey) != ERROR_SUCCESS) return 99;
    reg.ReadDword(name, value, 99);
    return value;
}

std::string ReadText(const char* name) {
    CRegistry reg;
    std::string value = "<none>";
    if (reg.Create(HKEY_CURRENT_USER, "%s", CHostDlg::kRegistryKey) != ERROR_SUCCESS) return value;
    reg.ReadString(name, value, "<none>");
    return value;
}

// Saves to one path and asks nothing else.
class SaveAsPath : public ISessionUi {
public:
    // AskSavePath always returns the fixed path, so SaveAs needs no file dialog; the other
    // questions are answered without effect.
    explicit SaveAsPath(std::string path) : m_path(std::move(path)) {}
    std::optional<std::string> AskOpenPath() override { return std::nullopt; }
    std::optional<std::string> AskSavePath() override { return m_path; }
    Answer AskSaveChanges() override { return Answer::No; }
    void ShowError(const std::string&) override {}

private:
    std::string m_path;
};

}  // namespace

// Each test builds its own session and dialog; only the test sshd is shared, loaded once for the
// whole class.
class HostDialogTest : public QObject {
    Q_OBJECT

private:
    // Replaced in each init and reset in cleanup, so no settings or known_hosts carry over between
    // tests.
    std::unique_ptr<TestHome> m_home;
    TestSshd m_sshd;
    // False when the sshd could not be loaded; tests that need a server then skip instead of
    // failing.
    bool m_haveSshd = false;

    void RequireSshd() {
        if (!m_haveSshd) QSKIP("no test sshd");
    }

private slots:
    void initTestCase() {
        std::string error;
        m_haveSshd = m_sshd.Load(error);
        // Only a warning, so tests without a server still run.
        if (!m_haveSshd) qWarning("%s", error.c_str());
    }
    // A fresh home per test: its own settings store and known_hosts.
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() {
        // Resolve and verify threads started by hosts or the dialog must end before the home they
        // use is removed; the test fails if that takes more than 30 s.
        QVERIFY(CPDH::WaitForAllThreads(std::chrono::seconds(30)));
        m_home.reset();
    }

    // Each row is one bad entry and the single message it must give. "blanks" shows the host is
    // trimmed before the empty check and that this check comes before the login fields; the port
    // rows cover 0 and 99999 (above 65535), the latter in the bracketed form.
    void validationRefusesAndStoresNothing_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString noHost = "The host name cannot be empty.";
        const QString noLogin = "The user name and password cannot be empty.";
        QTest::newRow("empty") << "" << false << ""
                               << "" << noHost;
        QTest::newRow("blanks") << "   " << true << "u"
                                << "p" << noHost;
        QTest::newRow("no password") << "alpha" << true << "admin"
                                     << "" << noLogin;
        QTest::newRow("no user") << "alpha" << true << ""
                                 << "secret" << noLogin;
        QTest::newRow("port 0") << "alpha:0" << false << ""
                                << ""
                                << "The host 'alpha:0' cannot be used: the port 0 is outside "
                                   "1-65535.";
        QTest::newRow("port too high") << "[::1]:99999" << false << ""
                                       << ""
                                       << "The host '[::1]:99999' cannot be used: the port 99999 "
                                          "is outside 1-65535.";
    }
    void validationRefusesAndStoresNothing() {
        QFETCH(QString, host);
        QFETCH(bool, login);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        CSession session;
        // Index -1 opens the dialog for adding, titled "Add Host".
        RecordingHostDlg dialog(session, -1);
        Enter(dialog, host, login, user, password);
        dialog.accept();
        QCOMPARE(dialog.messages, QStringList{message});
        QVERIFY(!Accepted(dialog));
        // Nothing was remembered: both reads give their "not stored" values.
        QCOMPARE(ReadDword("Login"), 99u);
        QCOMPARE(ReadText("Host0"), std::string("<none>"));
        // "Triggers..." checks the same way before it connects.
        dialog.messages.clear();
        dialog.OnTriggers();
        QCOMPARE(dialog.messages, QStringList{message});
        // The refusal happens before the triggers editor is reached.
        QCOMPARE(dialog.triggersOpened, 0);
    }

    void duplicateHostRefusedByNameAndAddress_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<int>("editIndex");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same name") << "alpha" << -1 << true;
        QTest::newRow("same name, blanks around") << "  alpha " << -1 << true;
        QTest::newRow("dotted address of a host") << "127.0.0.1" << -1 << true;
        QTest::newRow("name resolved to it") << "localhost" << -1 << true;
        QTest::newRow("new host") << "beta" << -1 << false;
        QTest::newRow("editing keeps its name") << "alpha" << 0 << false;
    }
    void duplicateHostRefusedByNameAndAddress() {
        QFETCH(QString, entered);
        QFETCH(int, editIndex);
        QFETCH(bool, refused);
        CSession session;
        session.AddHost("alpha", "", "", false, false);
        session.AddHost("localhost", "", "", false, false);
        // The second host is resolved first so it has an address to compare with.
        CHost* local = session.GetHost(1);
        local->StartThread(CM_RESOLVE);
        // Waits up to 20 s for the resolve thread to clear m_bRunning.
        QTRY_VERIFY_WITH_TIMEOUT(!local->m_bRunning, 20000);
        QCOMPARE(local->GetAddress(), std::string("127.0.0.1"));

        RecordingHostDlg dialog(session, editIndex);
        Enter(dialog, entered);
        dialog.accept();
        if (refused) {
            QCOMPARE(dialog.messages, QStringList{"This host is already in the host list."});
            QVERIFY(!Accepted(dialog));
        } else {
            QVERIFY2(dialog.messages.isEmpty(), qPrintable(dialog.messages.join('|')));
            QVERIFY(Accepted(dialog));
            // The stored host name is the trimmed entry, so "  alpha " could only clash with
            // "alpha" after trimming.
            QCOMPARE(dialog.GetHost().GetHost(), entered.trimmed().toStdString());
        }
    }

    // A first dialog starts with the defaults and, once accepted, stores its choices; a second
    // dialog in the same test must start from those choices.
    void choicesAreRememberedAndRestored() {
        CSession session;
        {
            // The block ends the first dialog before the stored values are read.
            RecordingHostDlg first(session, -1);
            QCOMPARE(first.windowTitle(), QString("Add Host"));
            QVERIFY(!Get<QCheckBox>(first, CHostDlg::kVerifyCheck)->isChecked());
            QVERIFY(!Get<QCheckBox>(first, CHostDlg::kLoginCheck)->isChecked());
            QVERIFY(!Get<QLineEdit>(first, CHostDlg::kUserEdit)->isEnabled());
            QCOMPARE(Get<QLineEdit>(first, CHostDlg::kPasswordEdit)->echoMode(),
                     QLineEdit::Password);
            Enter(first, "gamma", true, "ops", "secret");
            first.accept();
            QVERIFY(Accepted(first));
            QCOMPARE(first.GetHost().GetUserName(), std::string("ops"));
            QCOMPARE(first.GetHost().GetPassword(), std::string("secret"));
            QVERIFY(first.GetHost().GetLogin());
        }
        // Written by the accept: the check box states, the user name and the host history's first
        // entry.
        QCOMPARE(ReadDword("VerifyConnection"), 0u);
        QCOMPARE(ReadDword("Login"), 1u);
        QCOMPARE(ReadText("UserName"), std::string("ops"));
        QCOMPARE(ReadText("Host0"), std::string("gamma"));
        // The password is never remembered.
        const std::string store =
            ReadFileText(std::string(::getenv("XDG_CONFIG_HOME")) + "/Orvane/registry.reg");
        // The settings file is read as raw text: the user name is in it while the password text
        // appears nowhere.
        QVERIFY(store.find("UserName") != std::string::npos);
        QVERIFY(store.find("secret") == std::string::npos);

        RecordingHostDlg second(session, -1);
        QVERIFY(Get<QCheckBox>(second, CHostDlg::kLoginCheck)->isChecked());
        QVERIFY(Get<QLineEdit>(second, CHostDlg::kUserEdit)->isEnabled());
        QCOMPARE(Get<QLineEdit>(second, CHostDlg::kUserEdit)->text(), QString("ops"));
        QVERIFY(Get<QLineEdit>(second, CHostDlg::kPasswordEdit)->text().isEmpty());
        auto* history = Get<QComboBox>(second, CHostDlg::kHostCombo);
        // The history holds the one accepted host, but the new dialog starts with an empty host
        // field.
        QCOMPARE(history->count(), 1);
        QCOMPARE(history->itemText(0), QString("gamma"));
        QVERIFY(history->currentText().isEmpty());
    }

    void editModeShowsTheHostAndItsLogin() {
        CSession session;
        // Index 0 edits "delta", whose login fields and password are shown as stored.
        session.AddHost("delta", "root", "pw", true, false);
        // Trigger mode 1 shows as the Custom choice, which enables the Triggers button.
        session.GetHost(0)->m_bTriggersActive = 1;
        session.AddHost("epsilon", "", "", false, false);
        RecordingHostDlg dialog(session, 0);
        QCOMPARE(dialog.windowTitle(), QString("Edit Host"));
        QCOMPARE(Get<QComboBox>(dialog, CHostDlg::kHostCombo)->currentText(), QString("delta"));
        QCOMPARE(Get<QLineEdit>(dialog, CHostDlg::kPasswordEdit)->text(), QString("pw"));
        QVERIFY(Get<QCheckBox>(dialog, CHostDlg::kLoginCheck)->isChecked());
        QVERIFY(Get<QRadioButton>(dialog, CHostDlg::kModeCustom)->isChecked());
        QVERIFY(Get<QPushButton>(dialog, CHostDlg::kTriggersButton)->isEnabled());
        // The source hosts leave out the host itself.
        auto* source = Get<QComboBox>(dialog, CHostDlg::kSourceCombo);
        // Only the other hosts are offered, each with its session index as item data; the combo
        // stays disabled because the mode is not Copy.
        QCOMPARE(source->count(), 1);
        QCOMPARE(source->itemText(0), QString("epsilon"));
        QCOMPARE(source->itemData(0).toInt(), 1);
        QVERIFY(!source->isEnabled());
    }

    void modesEnableTheirControls() {
        CSession empty;
        // With no other host there is no source to copy from, so Copy is disabled, and the
        // Disabled mode leaves the Triggers button off.
        RecordingHostDlg alone(empty, -1);
        QVERIFY(Get<QRadioButton>(alone, CHostDlg::kModeDisabled)->isChecked());
        QVERIFY(!Get<QRadioButton>(alone, CHostDlg::kModeCopy)->isEnabled());
        QVERIFY(!Get<QPushButton>(alone, CHostDlg::kTriggersButton)->isEnabled());

        CSession session;
        session.AddHost("alpha", "", "", false, false);
        RecordingHostDlg dialog(session, -1);
        auto* copy = Get<QRadioButton>(dialog, CHostDlg::kModeCopy);
        auto* triggers = Get<QPushButton>(dialog, CHostDlg::kTriggersButton);
        auto* source = Get<QComboBox>(dialog, CHostDlg::kSourceCombo);
        QVERIFY(copy->isEnabled());
        // Custom enables the Triggers button and disables the source list; Copy does the reverse.
        Get<QRadioButton>(dialog, CHostDlg::kModeCustom)->setChecked(true);
        QVERIFY(triggers->isEnabled() && !source->isEnabled());
        copy->setChecked(true);
        QVERIFY(!triggers->isEnabled() && source->isEnabled());
        // Copy is mode 2, the value the copy test below expects in m_bTriggersActive.
        QCOMPARE(dialog.TriggersMode(), 2);
    }

    // Copy mode takes the source's triggers into the new host but not its notification settings,
    // and the mode and triggers survive saving and loading a session file.
    void copyModeTakesTheSourceTriggersAndKeepsItsNotifications() {
        CSession session;
        session.AddHost("source", "", "", false, false);
        CHost* from = session.GetHost(0);
        from->AddTrigger(RK_CPU, 0, "rule-a");
        from->AddTrigger(RK_DISK, 2, "rule-b");
        from->m_notification.m_bEmail = 1;
        from->m_bTriggersActive = 1;

        RecordingHostDlg dialog(session, -1);
        Enter(dialog, "target");
        Get<QRadioButton>(dialog, CHostDlg::kModeCopy)->setChecked(true);
        dialog.accept();
        QVERIFY(Accepted(dialog));
        const CHost& added = dialog.GetHost();
        // The source is in mode 1 while the new host records mode 2 (copy).
        QCOMPARE(added.m_bTriggersActive, 2);
        QVERIFY(added.m_arrTriggers == from->m_arrTriggers);
        // Compared with a freshly built CHost: the email flag set on the source does not carry
        // over.
        QCOMPARE(added.m_notification.m_bEmail, CHost().m_notification.m_bEmail);

        // The session file keeps the mode.
        const std::string path = std::string(::getenv("HOME")) + "/copied.orv";
        SaveAsPath ui(path);
        CSession saved;
        saved.SetUi(&ui);
        saved.AddHost(added);
        // SaveAs and Load both return 0 on success; the path comes from SaveAsPath, so no file
        // dialog opens.
        QCOMPARE(saved.SaveAs(), 0);
        CSession loaded;
        QCOMPARE(loaded.Load(path.c_str()), 0);
        QCOMPARE(loaded.GetHostCount(), 1);
        QCOMPARE(loaded.GetHost(0)->m_bTriggersActive, 2);
        QVERIFY(loaded.GetHost(0)->m_arrTriggers == from->m_arrTriggers);
    }

    void cancelledVerificationKeepsTheDialogOpen() {
        // The host points at this listener's port while the check is cancelled through the
        // progress dialog.
        SilentListener silent;
        CSession session;
        RecordingHostDlg dialog(session, -1);
        Enter(dialog, QString("127.0.0.1:%1").arg(silent.Port()), true, "u", "p", true);
        dialog.cancelProgress = true;
        dialog.accept();
        // A cancel raises no message or question and leaves the dialog open.
        QVERIFY(dialog.messages.isEmpty());
        QVERIFY(!Accepted(dialog));
        // Nothing is remembered when the accept was cancelled.
        QCOMPARE(ReadDword("VerifyConnection"), 99u);
    }

    // known writes the server's key to known_hosts first; answers are queued for the questions;
    // questions is how many are asked; keyStored says whether known_hosts holds the server's entry
    // afterwards. For "unknown key refused" the first No turns the key down, the connection then
    // fails, and the second No declines adding the host anyway: two questions, not accepted, no
    // key.
    void verifyAgainstTheTestServer_data() {
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("keyStored");
        QTest::newRow("right password") << true << true << QList<bool>{} << 0 << true << true;
        QTest::newRow("wrong password, not added")
            << true << false << QList<bool>{false} << 1 << false << true;
        QTest::newRow("wrong password, added anyway")
            << true << false << QList<bool>{true} << 1 << true << true;
        QTest::newRow("unknown key accepted")
            << false << true << QList<bool>{true} << 1 << true << true;
        QTest::newRow("unknown key refused")
            << false << true << QList<bool>{false, false} << 2 << false << false;
    }
    void verifyAgainstTheTestServer() {
        RequireSshd();
        QFETCH(bool, known);
        QFETCH(bool, rightPassword);
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(bool, accepted);
        QFETCH(bool, keyStored);
        // Preloading the key makes the wrong-password rows store the key even though the login
        // fails.
        if (known) m_home->Write("known_hosts", m_sshd.KnownHostsLine(m_sshd.port));
        const QString host = QString::fromStdString(m_sshd.HostPort(m_sshd.port));
        CSession session;
        RecordingHostDlg dialog(session, -1);
        Enter(dialog, host, true, QString::fromStdString(m_sshd.user),
              rightPassword ? QString::fromStdString(m_sshd.password) : "not-the-password", true);
        dialog.answers = answers;
        dialog.accept();
        QCOMPARE(dialog.messages.size(), questions);
        if (!known) {
            // The question about an unknown key names the host and shows its SHA256 fingerprint.
            QVERIFY(dialog.messages[0].contains("'" + host + "' is not known yet"));
            QVERIFY(dialog.messages[0].contains("SHA256:"));
        }
        // For every failed connection the failure text has one of two forms, and the last question
        // asks about adding the host with that text.
        if (!rightPassword || (!known && !keyStored)) {
            QVERIFY2(
                dialog.VerifyFailure().startsWith("Failed to connect to host '" + host + "'.\n") ||
                    dialog.VerifyFailure().startsWith("Connection to host '" + host +
                                                      "' failed.\n"),
                qPrintable(dialog.VerifyFailure()));
            QCOMPARE(dialog.messages.last(), CHostDlg::VerifyQuestion(dialog.VerifyFailure()));
        }
        QCOMPARE(Accepted(dialog), accepted);
        // m_bFailed is set when the password was wrong or the key was not stored.
        QCOMPARE(dialog.GetHost().m_bFailed.load() != 0, !rightPassword || !keyStored);
        const std::string knownHosts = ReadFileText(m_home->KnownHosts());
        QCOMPARE(knownHosts.find(TestSshd::KnownHostsName("127.0.0.1", m_sshd.port)) !=
                     std::string::npos,
                 keyStored);
        // Outside the check nothing asks about keys any more.
        QCOMPARE(GetUnknownHostKeyPolicy(), UnknownHostKeyPolicy::Refuse);
        QVERIFY(!GetHostKeyQuestion());
    }

    void changedHostKeyIsRefusedNamingTheHost() {
        RequireSshd();
        // A key of another host stands in known_hosts for the server.
        m_home->Write("known_hosts",
                      TestSshd::KnownHostsName("127.0.0.1", m_sshd.port) +
                          " ssh-ed25519 "
                          "AAAAC3NzaC1lZDI1NTE5AAAAICGbEz2wkm4wdf9gr2af+WGOoJcUHmCyF/T/o6TjVLLt\n");
        const QString host = QString::fromStdString(m_sshd.HostPort(m_sshd.port));
        CSession session;
        RecordingHostDlg dialog(session, -1);
        Enter(dialog, host, true, QString::fromStdString(m_sshd.user),
              QString::fromStdString(m_sshd.password), true);
        dialog.accept();
        // One message names the changed key, the other is the add-anyway question; with no queued
        // answer it gets No.
        QCOMPARE(dialog.messages.size(), 2);
        QVERIFY2(dialog.messages[0].startsWith("The host key of '" + host + "' has changed"),
                 qPrintable(dialog.messages.join("|")));
        QCOMPARE(dialog.messages[1], CHostDlg::VerifyQuestion(dialog.VerifyFailure()));
        QVERIFY(!Accepted(dialog));
    }

    // The question after a failed check says why; nothing listens on the port here.
    void failedVerificationQuestionCarriesTheReason() {
        // A port with nothing listening gives a refused connection.
        const QString host = QString("127.0.0.1:%1").arg(ClosedPort());
        CSession session;
        RecordingHostDlg dialog(session, -1);
        Enter(dialog, host, true, "u", "p", true);
        dialog.accept();
        QCOMPARE(dialog.messages.size(), 1);
        const QString question = dialog.messages[0];
        QVERIFY2(question.startsWith("Failed to verify the connection:\n\nFailed to connect to "
                                     "host '" +
                                     host + "'.\n"),
                 qPrintable(question));
        // The reason from the connection appears, and no retry notice.
        QVERIFY2(question.contains("Connection refused"), qPrintable(question));
        QVERIFY2(!question.contains("Retrying"), qPrintable(question));
        QVERIFY(question.endsWith("\n\nDo you still want to add this host?"));
        QVERIFY(!Accepted(dialog));
    }

    // Even with the connection check off, the Triggers button checks the connection first: with a
    // wrong password it shows the failure text itself rather than a question and opens no editor;
    // with the right password it opens the editor once and keeps the trigger it added.
    void triggersButtonVerifiesThenOpensTheTriggersOnACopy() {
        RequireSshd();
        m_home->Write("known_hosts", m_sshd.KnownHostsLine(m_sshd.port));
        CSession session;
        RecordingHostDlg dialog(session, -1);
        Enter(dialog, QString::fromStdString(m_sshd.HostPort(m_sshd.port)), true,
              QString::fromStdString(m_sshd.user), "not-the-password");
        Get<QRadioButton>(dialog, CHostDlg::kModeCustom)->setChecked(true);
        dialog.OnTriggers();
        QCOMPARE(dialog.messages.size(), 1);
        QVERIFY2(dialog.messages[0].startsWith("Failed to connect to host") ||
                     dialog.messages[0].startsWith("Connection to host"),
                 qPrintable(dialog.messages[0]));
        QVERIFY2(dialog.messages[0].contains('\n'), qPrintable(dialog.messages[0]));
        QCOMPARE(dialog.messages[0], dialog.VerifyFailure());
        QCOMPARE(dialog.triggersOpened, 0);

        dialog.messages.clear();
        Get<QLineEdit>(dialog, CHostDlg::kPasswordEdit)
            ->setText(QString::fromStdString(m_sshd.password));
        dialog.OnTriggers();
        QVERIFY2(dialog.messages.isEmpty(), qPrintable(dialog.messages.join('|')));
        QCOMPARE(dialog.triggersOpened, 1);
        QCOMPARE(dialog.GetHost().GetNumberOfTriggers(), 1);
    }
};

ORVANE_UI_TEST(HostDialogTest);
#include "host_dialog_test.moc"
