#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <thread>

#include "config/Settings.h"
#include "engine/MachineConnector.h"
#include "rules/Host.h"
#include "session/Session.h"
#include "ssh/SshTestSupport.h"
#include "support/HostsUnderTest.h"
#include "ui/app/UiResources.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/main/OrvaneDlg.h"
#include "ui/notify/ResourceTriggeredDlg.h"

// The main window over a session of this machine and a host of the test sshd.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    TestSshd m_sshd;
    std::unique_ptr<TestHome> m_home;
    CSession m_snapshot;
    CSession m_session{&m_snapshot};
    std::unique_ptr<COrvaneDlg> m_window;

    // Answers the next message box with the given button once it is up.
    static void AnswerNextBox(QMessageBox::StandardButton button) {
        QTimer::singleShot(100, [button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->button(button)->click();
            }
        });
    }

    int RowOf(int hostIndex) {
        CMyListCtrl* list = m_window->HostList();
        for (int row = 0; row < list->RowCount(); ++row) {
            if (list->GetRowKey(row) == hostIndex) return row;
        }
        return -1;
    }

    void Select(std::vector<int> hosts) {
        CMyListCtrl* list = m_window->HostList();
        list->clearSelection();
        for (int host : hosts) list->SelectRow(RowOf(host), false);
        m_window->ApplySelection();
    }

private slots:
    void initTestCase() {
        InitUiResources();
        std::string error;
        QVERIFY2(m_sshd.Load(error), error.c_str());
        m_home = std::make_unique<TestHome>();
        CSettings& settings = AppSettings();
        settings.m_nQueryInterval = 1;
        settings.m_bIgnoreMinorErrors = 1;
        SetUnknownHostKeyPolicy(UnknownHostKeyPolicy::AcceptAndRemember);
        m_session.AddHost("localhost", "", "", false, false);
        m_session.AddHost(m_sshd.HostPort(m_sshd.port), m_sshd.user, m_sshd.password, true, false);
        m_window = std::make_unique<COrvaneDlg>(m_session, m_snapshot, nullptr);
        m_window->show();
    }

    void cleanupTestCase() {
        m_window.reset();
        m_session.SetUi(nullptr);
        m_session.Close();
        QVERIFY(CPDH::WaitForAllThreads(std::chrono::seconds(15)));
    }

    void closeAllNoticesEndsEveryWaitingVisualNotification() {
        INotificationSink* sink = GetNotificationSink();
        QVERIFY(sink);
        QAction* closeAll = m_window->Tray().Action(ID_CLOSE_NOTICES);
        QVERIFY(closeAll);
        std::atomic<int> returned{0};
        std::vector<std::thread> firings;
        for (int i = 0; i < 3; ++i) {
            firings.emplace_back([sink, i, &returned] {
                NotificationEvent event;
                event.hostName = "host" + std::to_string(i);
                event.resourceType = "CPU";
                sink->ShowTriggeredDialog(event);  // returns once its notice is closed
                ++returned;
            });
        }
        QTRY_COMPARE(CResourceTriggeredDlg::OpenNotices().size(), 3);
        QCOMPARE(returned.load(), 0);

        m_window->RunCommand(ID_CLOSE_NOTICES);
        for (std::thread& firing : firings) firing.join();
        QCOMPARE(returned.load(), 3);
        QTRY_VERIFY(CResourceTriggeredDlg::OpenNotices().isEmpty());
        QVERIFY(!closeAll->isEnabled());
    }

    void listsEveryHostWithItsStatusUntilDataArrives() {
        QCOMPARE(m_window->HostList()->RowCount(), 2);
        QCOMPARE(m_window->TrayTip(), QString("Monitoring 0 of 2 hosts"));
        // The list resolves the hosts' addresses first; a host in such a run does not connect.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_session.GetHost(0)->m_bRunning && !m_session.GetHost(1)->m_bRunning, 20000);
        for (int i = 0; i < 2; ++i) m_session.GetHost(i)->ConnectHost();
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_session.GetHost(0)->m_bDataValid && m_session.GetHost(1)->m_bDataValid,
            (LogTail(*m_session.GetHost(0), true) + LogTail(*m_session.GetHost(1), true)).c_str(),
            30000);
        m_window->RefreshNow();
        QCOMPARE(m_window->TrayTip(), QString("Monitoring 2 of 2 hosts"));
        // "CPU - Load" of both hosts: a percentage.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(m_window->HostList()->ItemText(RowOf(i), 1).endsWith("%"));
        }
    }

    void oneSelectedHostFillsThePanelsAndAloneSamplesProcesses() {
        Select({1});
        QCOMPARE(m_window->SelectedHost(), 1);
        m_window->RefreshNow();
        QVERIFY(!m_window->PanelText(1055).isEmpty());  // CPU load
        QVERIFY(!m_window->PanelText(1031).isEmpty());  // memory used
        QVERIFY(!m_window->PanelText(1359).isEmpty());  // up time
        QVERIFY(!m_window->PanelText(1351).isEmpty());  // system name
        QVERIFY(m_session.GetHost(1)->IsProcessListEnabled());
        QVERIFY(!m_session.GetHost(0)->IsProcessListEnabled());
        QTRY_VERIFY_WITH_TIMEOUT((m_window->RefreshNow(), m_window->ProcessList()->RowCount() > 0),
                                 20000);
    }

    void twoSelectedHostsClearThePanelsAndStopSampling() {
        Select({0, 1});
        QCOMPARE(m_window->SelectedHost(), -1);
        QVERIFY(m_window->PanelText(1055).isEmpty());
        QCOMPARE(m_window->PanelText(1118), QString("Average values"));
        QVERIFY(!m_session.GetHost(0)->IsProcessListEnabled());
        QVERIFY(!m_session.GetHost(1)->IsProcessListEnabled());
        QCOMPARE(m_window->ProcessList()->RowCount(), 0);
    }

    void removingAConnectedHostLeavesNothingOfIt() {
        Select({1});
        AnswerNextBox(QMessageBox::Yes);
        QTest::keyClick(m_window->HostList(), Qt::Key_Delete);
        QCOMPARE(m_session.GetHostCount(), 1);
        QCOMPARE(m_window->HostList()->RowCount(), 1);
        QCOMPARE(m_window->SelectedHost(), -1);
        QVERIFY(m_window->PanelText(1055).isEmpty());
        QCOMPARE(m_window->TrayTip(), QString("Monitoring 1 of 1 hosts"));
    }

    void controlsFollowTheResizeRules() {
        QWidget* hostList = m_window->Control(1002);
        QWidget* processList = m_window->Control(1106);
        QWidget* reset = m_window->Control(1090);
        QRect list = hostList->geometry(), processes = processList->geometry(),
              button = reset->geometry();
        m_window->resize(m_window->width() + 100, m_window->height() + 50);
        QTRY_COMPARE(hostList->width(), list.width() + 40);
        QCOMPARE(hostList->height(), list.height() + 50);
        QCOMPARE(processList->x(), processes.x() + 70);
        QCOMPARE(processList->width(), processes.width() + 30);
        QCOMPARE(reset->pos(), button.topLeft() + QPoint(70, 0));
        // Without the processes panel the middle takes the right side.
        m_window->SetProcessesPanel(false);
        QVERIFY(!processList->isVisible());
        QVERIFY(reset->x() > button.x() + 70);
        m_window->SetProcessesPanel(true);
        QCOMPARE(reset->pos(), button.topLeft() + QPoint(70, 0));
    }

    void anEmptySessionShowsTheProductName() {
        AnswerNextBox(QMessageBox::No);  // the unsaved session
        QCOMPARE(m_session.Close(), 0);
        QTRY_COMPARE(m_window->HostList()->RowCount(), 0);
        QCOMPARE(m_window->TrayTip(), QString("Orvane"));
    }

    void theStartArgumentOpensASessionFileAndIgnoresOtherSwitches() {
        QTemporaryDir dir;
        QString path = dir.filePath("local.orv");
        CSession file;
        struct SaveTo : ISessionUi {
            QString path;
            std::optional<std::string> AskOpenPath() override { return {}; }
            std::optional<std::string> AskSavePath() override { return path.toStdString(); }
            Answer AskSaveChanges() override { return Answer::No; }
            void ShowError(const std::string&) override {}
        } ui;
        ui.path = path;
        file.SetUi(&ui);
        file.AddHost("localhost", "", "", false, false);
        QCOMPARE(file.Save(), 0);

        m_window->HandleCommandLine("/x");
        QCOMPARE(m_session.GetHostCount(), 0);
        m_window->HandleCommandLine(path);  // an absolute path begins with "/" too
        QCOMPARE(m_session.GetHostCount(), 1);
        QTRY_COMPARE(m_window->HostList()->RowCount(), 1);
        QCOMPARE(QString::fromStdString(m_session.GetPath()), path);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
