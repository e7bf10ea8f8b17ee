#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "app/Settings.h"
#include "engine/MachineConnector.h"
#include "rules/Host.h"
#include "session/Session.h"
#include "ssh/SshTestSupport.h"
#include "support/HostsUnderTest.h"
#include "ui/app/UiResources.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/main/OrvaneDlg.h"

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

    void listsEveryHostWithItsStatusUntilDataArrives() {
        QCOMPARE(m_window->HostList()->RowCount(), 2);
        QCOMPARE(m_window->TrayTip(), QString("Monitoring 0 of 2 hosts"));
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

    void anEmptySessionShowsTheProductName() {
        AnswerNextBox(QMessageBox::No);  // the unsaved session
        QCOMPARE(m_session.Close(), 0);
        QTRY_COMPARE(m_window->HostList()->RowCount(), 0);
        QCOMPARE(m_window->TrayTip(), QString("Orvane"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
