// The Find Computers window beside the private Avahi daemon of tests/servers/avahi.sh, opened
// from the main window: rows, counters, the placeholder of a domain still being searched, Add
// To Host List into the session, and the scan kept or stopped on close. With
// ORVANE_SCREENSHOT_DIR set, the window is saved there to be looked at.
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QtTest>
#include <functional>

#include "config/Settings.h"
#include "nettools/NetworkScanner.h"
#include "rules/Host.h"
#include "session/Session.h"
#include "support/AvahiPublisher.h"
#include "support/TempDir.h"
#include "support/UiTest.h"
#include "ui/app/UiResources.h"
#include "ui/controls/MyComboBox.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/FindComputersDlg.h"
#include "ui/dialogs/HostDlg.h"
#include "ui/framework/CommandIds.h"
#include "ui/main/OrvaneDlg.h"
#include "ui/settings/SettingsDlg.h"

namespace {

using Dlg = CFindComputersDlg;

// Scans every row and needs both the computer and the domain column to match, because one name can
// appear under several domains: alpha is listed in both local and test.example. Returns -1 when no
// row matches.
int RowOf(CMyListCtrl& list, const QString& computer, const QString& domain) {
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.ItemText(row, Dlg::kComputerColumn) == computer &&
            list.ItemText(row, Dlg::kDomainColumn) == domain)
            return row;
    return -1;
}

// Runs `answer` on the modal dialog of type T once it is up.
template <typename T>
void WhenModal(std::function<void(T*)> answer, int turnsLeft = 1500) {
    // Polls every 20 ms and re-arms itself up to 1500 times, about 30 seconds. If no modal dialog
    // of type T appears by then, `answer` is never run. The timer must be armed before the call
    // that opens the dialog modally, since that call does not return until the dialog closes.
    QTimer::singleShot(20, [answer, turnsLeft] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            answer(dialog);
        } else if (turnsLeft > 0) {
            WhenModal<T>(answer, turnsLeft - 1);
        }
    });
}

// Answers the Add Host dialog once it is up: keeps the host name it shows and confirms it.
std::shared_ptr<QString> ConfirmAddHost() {
    // Shared so the text can outlive this function: the timer callback fills it later, and the
    // caller reads it only after the call that opened the Add Host dialog has returned.
    auto shown = std::make_shared<QString>();
    WhenModal<CHostDlg>([shown](CHostDlg* dialog) {
        auto* combo = qobject_cast<CMyComboBox*>(dialog->Control(CHostDlg::kHostCombo));
        *shown = combo ? combo->currentText() : QString("?");
        dialog->accept();
    });
    return shown;
}

}  // namespace

// Qt runs the private slots in declaration order, and these slots rely on it. The first leaves the
// Find Computers window open for the next two, the fourth closes it, and the fifth requires it
// closed. One main window and session serve all of them.
class FindComputersDialogTest : public QObject {
    Q_OBJECT

private:
    TempDir m_dir;
    std::unique_ptr<ScopedXdgHome> m_home;
    AvahiPublisher m_hosts;
    CSession m_snapshot;
    // Members are built in declaration order, so m_snapshot exists before m_session receives its
    // address.
    CSession m_session{&m_snapshot};
    std::unique_ptr<COrvaneDlg> m_window;

    // Returns whatever the main window reports after the command, which may be null if no window
    // opened.
    Dlg* Open() {
        m_window->RunCommand(ID_FIND_COMPUTERS);
        return m_window->FindComputersWindow();
    }

private slots:
    void initTestCase() {
        // The home is redirected before Load, so the settings come from an empty store.
        m_home = std::make_unique<ScopedXdgHome>(m_dir);
        AppSettings().Load();  // the defaults, from an empty store
        InitUiResources();
        // These announcements give four computers in two domains: alpha in local, alpha again in
        // test.example (the second _ssh._tcp entry), beta and gamma.
        m_hosts.Host("alpha.local", "10.78.0.11");
        m_hosts.Service("alpha.local", "alpha", "_ssh._tcp", 22);
        m_hosts.Service("alpha.local", "alpha files", "_smb._tcp", 445);
        m_hosts.Service("alpha.local", "alpha console", "_https._tcp", 9090);
        // Port 0 with TXT records: the model and os values are what fill the System column checked
        // below.
        m_hosts.Service("alpha.local", "alpha", "_device-info._tcp", 0,
                        {"model=ThinkPad X1", "os=Debian GNU/Linux 12"});
        m_hosts.Service("alpha.local", "alpha", "_ssh._tcp", 22, {}, "test.example");
        m_hosts.Host("beta.local", "10.78.0.12");
        m_hosts.Service("beta.local", "beta", "_ssh._tcp", 2222);
        m_hosts.Service("beta.local", "beta", "_sftp-ssh._tcp", 2222);
        m_hosts.Host("gamma-with-a-rather-long-host-name.local", "10.78.0.13");
        m_hosts.Service("gamma-with-a-rather-long-host-name.local", "gamma", "_workstation._tcp",
                        9);
        m_hosts.Service("gamma-with-a-rather-long-host-name.local", "gamma", "_smb._tcp", 445);
        m_window = std::make_unique<COrvaneDlg>(m_session, m_snapshot, nullptr);
        m_window->show();
    }

    void cleanupTestCase() {
        // Closes any window left open and stops the scan before destroying the main window, then
        // detaches the session from the user interface.
        if (Dlg* dialog = m_window->FindComputersWindow()) dialog->reject();
        NetworkScanner().Stop();
        m_window.reset();
        m_session.SetUi(nullptr);
    }

    void listsAnnouncedComputersWithCountersAndPlaceholder() {
        AppSettings().m_bScanNetworkHosts = 0;
        Dlg* dialog = Open();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->List()->ColumnCount(), 4);
        QCOMPARE(dialog->List()->ColumnTitle(Dlg::kSystemColumn), QString("System"));
        // Waits up to 30 s for discovery to reach the four computers announced in initTestCase.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ComputerCount(), 4, 30000);
        QCOMPARE(dialog->DomainCount(), 2);
        CMyListCtrl& list = *dialog->List();
        int alpha = RowOf(list, "alpha", "local");
        QVERIFY(alpha >= 0);
        QCOMPARE(list.ItemText(alpha, Dlg::kSystemColumn),
                 QString("Debian GNU/Linux 12, ThinkPad X1"));
        // Per the expectations, a service on its usual port is named bare (SSH on 22) and one on
        // another port gets a suffix (web console :9090, SSH :2222). SFTP on beta's 2222 appears
        // bare.
        QCOMPARE(list.ItemText(alpha, Dlg::kDescriptionColumn),
                 QString("SSH, SMB, web console :9090"));
        QVERIFY(RowOf(list, "alpha", "test.example") >= 0);
        int beta = RowOf(list, "beta", "local");
        QVERIFY(beta >= 0);
        QCOMPARE(list.ItemText(beta, Dlg::kDescriptionColumn), QString("SSH :2222, SFTP"));
        QCOMPARE(list.ItemText(0, Dlg::kComputerColumn), QString("alpha"));

        // A domain the network announced but that has not answered yet: one placeholder row,
        // after the computers, counted as a domain; it cannot be added.
        IDnsSdEvents& events = NetworkScanner();
        // Feeds the event straight into the scanner's event interface, without Avahi. Refresh then
        // rebuilds the rows from the scanner's state.
        events.OnDomainAdded("slow.example");
        dialog->Refresh();
        QCOMPARE(dialog->DomainCount(), 3);
        QCOMPARE(dialog->ComputerCount(), 4);
        const int last = list.RowCount() - 1;
        QCOMPARE(list.ItemText(last, Dlg::kComputerColumn), QString("Searching..."));
        QCOMPARE(list.ItemText(last, Dlg::kDomainColumn), QString("slow.example"));
        // Placeholder rows carry keys at or above kPlaceholderKey, which sets them apart from
        // computer rows.
        QVERIFY(list.GetRowKey(last) >= Dlg::kPlaceholderKey);
        QStringList messages;
        // Collects message texts instead of showing boxes.
        dialog->SetMessageSink([&](const QString& text, QMessageBox::Icon icon, auto) {
            messages << text;
            return icon == QMessageBox::Critical ? QMessageBox::Ok : QMessageBox::NoButton;
        });
        list.SelectRow(last);
        // Double-clicking the placeholder must produce only the refusal and must add no host.
        emit list.rowDoubleClicked(last);
        QCOMPARE(messages,
                 QStringList{"This domain is currently being searched and cannot be added."});
        QCOMPARE(m_session.GetHostCount(), 0);

        if (const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
            !folder.isEmpty()) {
            dialog->grab().save(folder + "/find_computers.png");
            // Larger, as maximised: no window manager is needed to lay it out.
            const QSize designed = dialog->size();
            dialog->resize(1200, 800);
            QTest::qWait(200);
            dialog->grab().save(folder + "/find_computers_large.png");
            dialog->resize(designed);
        }
        // Withdraws the fake domain so later slots see only the two announced ones.
        events.OnDomainRemoved("slow.example");
    }

    void sortAndSelectionSurviveTheRefresh() {
        Dlg* dialog = m_window->FindComputersWindow();
        QVERIFY(dialog);
        CMyListCtrl& list = *dialog->List();
        // Sorts by System, descending, selects beta and remembers its row key. After Refresh, the
        // sort and the selection must have followed that key. The last line puts back the
        // ascending sort by computer for the slots after this one.
        list.SortBy(Dlg::kSystemColumn, false);
        const int beta = RowOf(list, "beta", "local");
        list.SelectRow(beta);
        const int key = list.GetRowKey(beta);
        dialog->Refresh();
        QCOMPARE(list.SortColumn(), int(Dlg::kSystemColumn));
        QVERIFY(!list.SortAscending());
        QCOMPARE(list.SelectedRows().size(), std::size_t(1));
        QCOMPARE(list.GetRowKey(list.SelectedRows().front()), key);
        list.SortBy(Dlg::kComputerColumn, true);
    }

    void addToHostListAddsTheReachableNameAndConnects() {
        Dlg* dialog = m_window->FindComputersWindow();
        QVERIFY(dialog);
        CMyListCtrl& list = *dialog->List();
        struct Case {
            const char* computer;
            const char* expected;  // the name nss-mdns resolves, with SSH's other port
            int connectAdd;
        };
        // alpha's SSH is on 22 and keeps the plain name. beta's SSH is on 2222, so the host gets
        // ":2222". connectAdd decides whether the new host starts running.
        const Case cases[] = {{"alpha", "alpha.local", 1}, {"beta", "beta.local:2222", 0}};
        for (const Case& c : cases) {
            AppSettings().m_bConnectAdd = c.connectAdd;
            const int before = m_session.GetHostCount();
            list.SelectRow(RowOf(list, c.computer, "local"));
            // Armed before AddToHostList, which opens the Add Host dialog modally and returns only
            // after it is answered.
            auto shown = ConfirmAddHost();
            dialog->AddToHostList();
            QCOMPARE(*shown, QString(c.expected));
            QCOMPARE(m_session.GetHostCount(), before + 1);
            // The new host is expected at index `before`, the end of the list.
            CHost* host = m_session.GetHost(before);
            QCOMPARE(QString::fromStdString(host->GetHost()), QString(c.expected));
            QCOMPARE(host->m_bRunning != 0, c.connectAdd != 0);
            QCOMPARE(m_window->SelectedHost(), before);
            // Disconnected so the next case and later slots start with no running host.
            host->DisconnectHost();
        }
    }

    void closingStopsTheScanUnlessItRunsInTheBackground() {
        Dlg* dialog = m_window->FindComputersWindow();
        QVERIFY(dialog);
        AppSettings().m_bScanNetworkHosts = 1;
        // With the background scan on, accepting closes the window but leaves the scanner running.
        // Reopening then finds the list complete at once.
        dialog->accept();
        QTRY_VERIFY(m_window->FindComputersWindow() == nullptr);
        QVERIFY(NetworkScanner().IsRunning());
        // Reopened, the list is complete at its first rebuild.
        dialog = Open();
        QTRY_VERIFY(dialog->List()->RowCount() > 0);
        QCOMPARE(dialog->ComputerCount(), 4);

        AppSettings().m_bScanNetworkHosts = 0;
        // With the setting off, closing must stop the scan as well.
        dialog->reject();
        QTRY_VERIFY(m_window->FindComputersWindow() == nullptr);
        QVERIFY(!NetworkScanner().IsRunning());
    }

    // The Settings dialog's switch (check box 1433) starts and stops the scan at once.
    void settingsSwitchStartsAndStopsTheBackgroundScan() {
        QVERIFY(m_window->FindComputersWindow() == nullptr);
        // Each state is set twice, so both the on-to-off and off-to-on switch are exercised more
        // than once.
        for (bool on : {true, false, true, false}) {
            auto refusals = std::make_shared<QStringList>();
            WhenModal<CSettingsDlg>([on, refusals](CSettingsDlg* dialog) {
                dialog->SetMessageSink([refusals](const QString& text, QMessageBox::Icon,
                                                  QMessageBox::StandardButtons) {
                    *refusals << text;
                    return QMessageBox::Ok;
                });
                // Ticks check box 1433 on every page that has it. If accept leaves the dialog
                // visible, reject closes it so RunCommand returns; the refusal text was captured
                // by the sink and is reported below.
                for (int i = 0; i < dialog->PageCount(); ++i)
                    if (auto* box = qobject_cast<QCheckBox*>(dialog->Page(i)->Control(1433)))
                        box->setChecked(on);
                dialog->accept();
                if (dialog->isVisible()) dialog->reject();
            });
            m_window->RunCommand(ID_SETTINGS);
            QVERIFY2(refusals->isEmpty(), qPrintable(refusals->join("; ")));
            QCOMPARE(AppSettings().m_bScanNetworkHosts != 0, on);
            QCOMPARE(NetworkScanner().IsRunning(), on);
        }
    }
};

ORVANE_UI_TEST(FindComputersDialogTest);
#include "find_computers_dialog_test.moc"
