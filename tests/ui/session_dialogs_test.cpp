// The session's file dialogs and save question: they start in the folder of the open session
// (a new user's in the sessions folder of the settings folder), suggest its file name, and the
// question names the file.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QtTest>
#include <functional>

#include "session/Session.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/main/SessionDialogs.h"

namespace {

// What a file dialog showed when it came up; the dialog is then cancelled.
struct Seen {
    QString title, folder, file;
};

void InspectNextModal(const std::function<void(QWidget*)>& inspect) {
    QTimer::singleShot(50, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return InspectNextModal(inspect);  // not up yet
        inspect(modal);
    });
}

}  // namespace

class SessionDialogsTest : public QObject {
    Q_OBJECT

private:
    PerTestHome m_home;

    // Runs ask() while the next file dialog is inspected and cancelled.
    Seen Run(const std::function<std::optional<std::string>()>& ask) {
        auto seen = std::make_shared<Seen>();
        InspectNextModal([seen](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                seen->title = dialog->windowTitle();
                seen->folder = dialog->directory().absolutePath();
                const QStringList files = dialog->selectedFiles();
                seen->file = files.isEmpty() ? QString() : QFileInfo(files.front()).fileName();
            }
            modal->close();
        });
        std::optional<std::string> chosen = ask();
        if (chosen) qWarning("unexpected choice %s", chosen->c_str());
        return *seen;
    }

    // A session opened from a file of that name in its own folder.
    std::string SavedSession(const std::string& name, CSession& session) {
        const std::string path = m_home.Dir() / ("work/" + name);
        WriteFileText(path, "");  // the folder
        struct SaveTo : ISessionUi {
            std::string path;
            std::optional<std::string> AskOpenPath() override { return {}; }
            std::optional<std::string> AskSavePath() override { return path; }
            Answer AskSaveChanges() override { return Answer::No; }
            void ShowError(const std::string&) override {}
        } ui;
        ui.path = path;
        CSession file;
        file.SetUi(&ui);
        file.AddHost("localhost", "", "", false, false);
        if (file.Save() != 0) return {};
        file.SetUi(nullptr);
        if (session.Load(path.c_str()) != 0) return {};
        return path;
    }

private slots:
    void init() { m_home.Begin(); }
    void cleanup() { m_home.End(); }

    void aNewSessionStartsInTheSessionsFolder() {
        QWidget owner;
        CSession snapshot;
        CSession session(&snapshot);
        SessionDialogs dialogs(&owner, &session);
        // The folder the user's service unit reads.
        const QString sessions = QString::fromStdString(m_home.Dir() / "config/Orvane/sessions");
        QCOMPARE(dialogs.StartFolder(), sessions);
        QVERIFY(QFileInfo(sessions).isDir());
        QCOMPARE(dialogs.SaveQuestion(), QString("Do you want to save the current session?"));

        Seen open = Run([&] { return dialogs.AskOpenPath(); });
        QCOMPARE(open.title, QString("Open Session"));
        QCOMPARE(open.folder, sessions);
        Seen save = Run([&] { return dialogs.AskSavePath(); });
        QCOMPARE(save.title, QString("Save Session"));
        QCOMPARE(save.folder, sessions);
    }

    void anOpenSessionStartsInItsFolderWithItsName() {
        QWidget owner;
        CSession snapshot;
        CSession session(&snapshot);
        const std::string path = SavedSession("servers.orv", session);
        QVERIFY(!path.empty());
        SessionDialogs dialogs(&owner, &session);
        const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
        QCOMPARE(dialogs.StartFolder(), folder);
        QCOMPARE(dialogs.SaveQuestion(),
                 QString("Do you want to save the current session 'servers.orv'?"));

        Seen open = Run([&] { return dialogs.AskOpenPath(); });
        QCOMPARE(open.folder, folder);
        Seen save = Run([&] { return dialogs.AskSavePath(); });
        QCOMPARE(save.folder, folder);
        QCOMPARE(save.file, QString("servers.orv"));

        // The question the session asks before it closes names the file too.
        session.AddHost("127.0.0.1", "", "", false, false);
        session.SetUi(&dialogs);
        auto question = std::make_shared<QString>();
        InspectNextModal([question](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                *question = box->text();
                box->button(QMessageBox::Cancel)->click();
            } else {
                modal->close();
            }
        });
        QCOMPARE(session.Close(), -1);
        QCOMPARE(*question, QString("Do you want to save the current session 'servers.orv'?"));
        session.SetUi(nullptr);
    }
};

ORVANE_UI_TEST(SessionDialogsTest);
#include "session_dialogs_test.moc"
