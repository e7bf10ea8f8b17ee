/*
 * Drives the main window through one watched session of two hosts, this machine and a host of the
 * test sshd, checking the host list, panels, process list, menus, layout, session files, settings
 * and quitting. QtTest runs the private slots in declaration order and they share one window and
 * one session, so each case starts from the state the one before left. For example, the sshd host
 * removed by removingAConnectedHostLeavesNothingOfIt is gone for every later case, and the session
 * is closed before the file cases open new ones. Message boxes and the settings dialog are modal,
 * so the helpers arm a timer before the call that opens them and answer from inside that dialog's
 * own event loop.
 */
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <functional>
#include <thread>

#include "config/Settings.h"
#include "engine/HostStatusTexts.h"
#include "engine/MachineConnector.h"
#include "rules/Host.h"
#include "session/Session.h"
#include "ssh/SshTestSupport.h"
#include "support/HostsUnderTest.h"
#include "support/MainWindowUnderTest.h"
#include "support/UiTest.h"
#include "ui/app/UiResources.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/CommandIds.h"
#include "ui/main/OrvaneDlg.h"
#include "ui/notify/ResourceTriggeredDlg.h"
#include "ui/settings/SettingsDlg.h"

// The main window over a session of this machine and a host of the test sshd.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    TestSshd m_sshd;
    std::unique_ptr<TestHome> m_home;
    // m_snapshot is declared before m_session, which is handed its address, so it is built first
    // and destroyed last; m_window is declared last, so it would go before both.
    CSession m_snapshot;
    CSession m_session{&m_snapshot};
    std::unique_ptr<COrvaneDlg> m_window;

    // Answers the next message box with the given button once it is up.
    static void AnswerNextBox(QMessageBox::StandardButton button) {
        // The 100 ms delay lets the caller open the modal box first, so the lambda runs from the
        // box's nested event loop; if no message box is the active modal widget by then, nothing
        // is clicked and the box stays up.
        QTimer::singleShot(100, [button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->button(button)->click();
            }
        });
    }

    // Answers the next message box with the given button and keeps its text.
    static std::shared_ptr<QString> AnswerNextBoxKeepingText(QMessageBox::StandardButton button) {
        // The text is shared with the timer's lambda so it outlives this call and can be read once
        // the call that opened the box returns; it stays empty if no box was up when the timer
        // fired.
        auto text = std::make_shared<QString>();
        QTimer::singleShot(100, [button, text] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *text = box->text();
                box->button(button)->click();
            }
        });
        return text;
    }

    // A session file of one host, written by a session of its own.
    static bool WriteSessionFile(const QString& path, const std::string& host) {
        // A separate session is used so the session under test is left untouched; the local
        // ISessionUi hands Save the given path and answers every other prompt without showing
        // anything.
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
        file.AddHost(host, "", "", false, false);
        // True only when Save reports 0.
        return file.Save() == 0;
    }

    // Whether a shown list's last column ends at the right edge of its rows.
    static bool LastColumnFills(CMyListCtrl* list) {
        // The pixel ends must match exactly: a last section at x 400 and 200 wide fills a viewport
        // 600 wide, but not one 601 wide.
        QHeaderView* header = list->header();
        const int last = list->ColumnCount() - 1;
        return header->sectionPosition(last) + header->sectionSize(last) ==
               list->viewport()->width();
    }

    int RowOf(int hostIndex) { return HostRow(*m_window, hostIndex); }

    void Select(std::vector<int> hosts) { SelectHosts(*m_window, hosts); }

private slots:
    void initTestCase() {
        std::string error;
        // StartWatchedSession reports why it failed in error, which becomes the failure message.
        QVERIFY2(StartWatchedSession(m_sshd, m_home, m_session, error), error.c_str());
        m_window = std::make_unique<COrvaneDlg>(m_session, m_snapshot, nullptr);
        // The test screen (800 x 800) is narrower than the window, which opens maximised
        // there; the resize tests size the window themselves.
        m_window->setWindowState(Qt::WindowNoState);
        m_window->show();
    }

    void cleanupTestCase() {
        // The window goes first so nothing on screen still uses the session, which is detached
        // from the UI before it is closed.
        m_window.reset();
        m_session.SetUi(nullptr);
        m_session.Close();
        // The case fails if the session's threads are still running after 15 seconds.
        QVERIFY(CPDH::WaitForAllThreads(std::chrono::seconds(15)));
    }

    void closeAllNoticesEndsEveryWaitingVisualNotification() {
        // Each of the three threads blocks inside ShowTriggeredDialog until its notice is closed,
        // so returned counts the notices that have been ended.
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
        // Three open notices and nothing returned proves that every firing is still waiting.
        QCOMPARE(returned.load(), 0);

        m_window->RunCommand(ID_CLOSE_NOTICES);
        // Joining would hang here if any notice had stayed open after the command.
        for (std::thread& firing : firings) firing.join();
        QCOMPARE(returned.load(), 3);
        QTRY_VERIFY(CResourceTriggeredDlg::OpenNotices().isEmpty());
        // With no notices left, the tray's close-all action is disabled.
        QVERIFY(!closeAll->isEnabled());
    }

    void listsEveryHostWithItsStatusUntilDataArrives() {
        QCOMPARE(m_window->HostList()->RowCount(), 2);
        // The tip counts hosts that have data, so both hosts are listed but none counts yet.
        QCOMPARE(m_window->TrayTip(), QString("Monitoring 0 of 2 hosts"));
        // The list resolves the hosts' addresses first; a host in such a run does not connect.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_session.GetHost(0)->m_bRunning && !m_session.GetHost(1)->m_bRunning, 20000);
        for (int i = 0; i < 2; ++i) m_session.GetHost(i)->ConnectHost();
        // If neither host gets valid data within 30 seconds, the tails of both hosts' logs form
        // the failure message.
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_session.GetHost(0)->m_bDataValid && m_session.GetHost(1)->m_bDataValid,
            (LogTail(*m_session.GetHost(0), true) + LogTail(*m_session.GetHost(1), true)).c_str(),
            30000);
        m_window->RefreshNow();
        QCOMPARE(m_window->TrayTip(), QString("Monitoring 2 of 2 hosts"));
        // "CPU - Load" of both hosts: a percentage.
        for (int i = 0; i < 2; ++i) {
            // Column 1 holds that value, looked up through each host's row.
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
        // Selecting a single host turns on process sampling for it alone.
        QVERIFY(m_session.GetHost(1)->IsProcessListEnabled());
        QVERIFY(!m_session.GetHost(0)->IsProcessListEnabled());
        // Process rows arrive on a later pass, so the window is refreshed on each try until rows
        // appear.
        QTRY_VERIFY_WITH_TIMEOUT((m_window->RefreshNow(), m_window->ProcessList()->RowCount() > 0),
                                 20000);
        // Every caption and value whole, none running into the other.
        const QString cut = CutPanelText(*m_window);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    void processListKeepsItsPlaceAndSelectionAcrossPasses() {
        // This test's own process is there on every pass. The window tests share one program,
        // and another of them may run beside this one: the process takes a name of its own.
        const QString own = "mwt" + QString::number(::getpid());
        ::prctl(PR_SET_NAME, own.toLatin1().constData());
        Select({0});
        CHost* host = m_session.GetHost(0);
        CMyListCtrl* list = m_window->ProcessList();
        int ownRow = -1;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int row = 0; row < list->RowCount(); ++row) {
                    if (list->ItemText(row, 0) == own) ownRow = row;
                }
                return ownRow >= 0;
            }(),
            20000);
        QScrollBar* bar = list->verticalScrollBar();
        // At least five scroll steps are needed so that the position 5 can be set and differs from
        // the top.
        QVERIFY2(bar->maximum() >= 5, "more processes than rows shown are needed");
        bar->setValue(5);
        list->SelectRow(ownRow);
        // An open instance list stays open too.
        auto* cpus = qobject_cast<QComboBox*>(m_window->Control(IDC_CPU_INSTANCE));
        QVERIFY(cpus->count() >= 2);
        cpus->showPopup();
        QVERIFY(cpus->view()->isVisible());

        // Three changes of the host's samples mean three new passes, each within 10 seconds.
        auto samples = host->GetSamples();
        for (int pass = 0; pass < 3; ++pass) {
            QTRY_VERIFY_WITH_TIMEOUT(host->GetSamples() != samples, 10000);
            samples = host->GetSamples();
        }
        QTest::qWait(300);  // the notices of the last pass are handled
        // After those passes the scroll position, the single selected row and the open popup must
        // all be as they were left.
        QCOMPARE(bar->value(), 5);
        const std::vector<int> selected = list->SelectedRows();
        QCOMPARE(selected.size(), std::size_t(1));
        QCOMPARE(list->ItemText(selected.front(), 0), own);
        QVERIFY(cpus->view()->isVisible());
        cpus->hidePopup();
    }

    void keysOpenTheHostMenuAtTheSelectedRow() {
        Select({1});
        CMyListCtrl* list = m_window->HostList();
        const QRect row = list->visualRect(list->model()->index(RowOf(1), 0));
        // The menu is expected at the global point on the row's bottom edge, indented from its
        // left by the row's height, for both keys.
        const QPoint below =
            list->viewport()->mapToGlobal(QPoint(row.left() + row.height(), row.bottom()));
        struct Case {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        // Both the Menu key and Shift+F10 must open the same menu.
        for (const Case& c :
             {Case{Qt::Key_Menu, Qt::NoModifier}, Case{Qt::Key_F10, Qt::ShiftModifier}}) {
            QTest::keyClick(list, c.key, c.modifiers);
            QMenu* menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
            QCOMPARE(menu->pos(), below);
            // Connect for the selected host when it is not connected, else Disconnect.
            const CHost* host = m_session.GetHost(1);
            // A host that is running but still only resolving its address counts as not connected.
            const bool connected = host->m_bRunning && host->m_nMode != CM_RESOLVE;
            QCOMPARE(menu->actions().at(0)->isEnabled(), !connected);
            QCOMPARE(menu->actions().at(1)->isEnabled(), connected);
            menu->close();
            // Waiting for the popup to close keeps the next key's check from finding the old menu.
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
    }

    void twoSelectedHostsClearThePanelsAndStopSampling() {
        Select({0, 1});
        // With more than one host selected there is no single selected host, so -1 is returned.
        QCOMPARE(m_window->SelectedHost(), -1);
        QVERIFY(m_window->PanelText(1055).isEmpty());
        QCOMPARE(m_window->PanelText(1118), QString("Average values"));
        QVERIFY(!m_session.GetHost(0)->IsProcessListEnabled());
        QVERIFY(!m_session.GetHost(1)->IsProcessListEnabled());
        QCOMPARE(m_window->ProcessList()->RowCount(), 0);
    }

    void removingAConnectedHostLeavesNothingOfIt() {
        Select({1});
        // The Yes is armed before Delete opens the confirmation box.
        AnswerNextBox(QMessageBox::Yes);
        QTest::keyClick(m_window->HostList(), Qt::Key_Delete);
        // From here on the session holds only this machine, at index 0.
        QCOMPARE(m_session.GetHostCount(), 1);
        QCOMPARE(m_window->HostList()->RowCount(), 1);
        QCOMPARE(m_window->SelectedHost(), -1);
        QVERIFY(m_window->PanelText(1055).isEmpty());
        QCOMPARE(m_window->TrayTip(), QString("Monitoring 1 of 1 hosts"));
    }

    void theProcessPanelSaysWhyItHasNoProcesses() {
        // Nothing answers on port 1.
        m_session.AddHost("127.0.0.1:1", "", "", false, false);
        // The new host is appended, so its index is the last one.
        const int index = m_session.GetHostCount() - 1;
        CHost* host = m_session.GetHost(index);
        // HS_LISTCHANGED tells the window that a host was added; the session does not refresh the
        // list by itself here.
        m_window->OnHostStatus(HS_LISTCHANGED, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!host->m_bRunning, 20000);  // the address run
        CMyListCtrl* list = m_window->ProcessList();

        Select({index});
        // Before any connect the panel asks for one instead of naming a failure.
        QCOMPARE(list->EmptyText(), QString("Connect the host to see its processes."));
        host->ConnectHost();
        QTRY_VERIFY_WITH_TIMEOUT(host->m_bFailed, 20000);
        const QString failure = QString::fromStdString(
            HostFailureText(host->m_nResult, host->GetHost(), host->m_nReconnectDelay, "\n"));
        // Only the start is compared, as the panel may show more after the failure text, which
        // joins its parts with line breaks.
        QTRY_VERIFY2(list->EmptyText().startsWith(failure), qPrintable(list->EmptyText()));
        QCOMPARE(list->RowCount(), 0);

        // Two selected hosts and none selected both give the same hint.
        for (const std::vector<int>& hosts : {std::vector<int>{0, index}, std::vector<int>{}}) {
            Select(hosts);
            QCOMPARE(list->EmptyText(), QString("Select one host to see its processes."));
        }
        Select({0});
        // Selecting this machine again must bring its process rows back.
        QTRY_VERIFY_WITH_TIMEOUT(list->RowCount() > 0, 20000);

        // The host is disconnected and stopped before it is removed, and the list is told of the
        // change so its rows match the session again.
        host->DisconnectHost();
        QTRY_VERIFY_WITH_TIMEOUT(!host->m_bRunning, 20000);
        m_session.RemoveHost(index);
        m_window->OnHostStatus(HS_LISTCHANGED, nullptr);
        QCOMPARE(m_window->HostList()->RowCount(), m_session.GetHostCount());
    }

    void panelsEndLongTextsInAnEllipsis() {
        // Boot and up time, the system texts and every value.
        for (int id : {1026, 1359, 1351, 1357, 1353, 1355, 1031, 1034, 1037, 1055, 1057, 1060, 1061,
                       1062, 1115, 1065, 1077, 1220}) {
            // A failing id is printed as the failure message.
            QVERIFY2(qobject_cast<CElidedLabel*>(m_window->Control(id)),
                     qPrintable(QString::number(id)));
        }
        QVERIFY(qobject_cast<CElidedCheckBox*>(m_window->Control(IDC_AVERAGE)));
        // The panel shows this machine's facts, whatever the system.
        QCOMPARE(qobject_cast<QGroupBox*>(m_window->Control(1166))->title(), QString("System"));
    }

    void controlsFollowTheResizeRules() {
        QWidget* hostList = m_window->Control(IDC_HOST_LIST);
        QWidget* processList = m_window->Control(IDC_PROCESS_LIST);
        QWidget* reset = m_window->Control(IDC_RESET);
        // Places in the window: the panels' controls sit on panels of their own.
        const auto place = [this](QWidget* control) {
            // Controls are mapped into window coordinates because each sits on its own panel,
            // whose origin differs.
            return QRect(control->mapTo(m_window.get(), QPoint(0, 0)), control->size());
        };
        QRect list = place(hostList), processes = place(processList), button = place(reset);
        m_window->resize(m_window->width() + 100, m_window->height() + 50);
        // The layout may be applied after the resize returns, so the first check retries and the
        // rest compare at once. Growing by 100 x 50 gives the host list 40 more width and 50 more
        // height, moves the process list 70 right and widens it by 30, so 70 + 30 covers the 100.
        QTRY_COMPARE(hostList->width(), list.width() + 40);
        QCOMPARE(hostList->height(), list.height() + 50);
        QCOMPARE(place(processList).x(), processes.x() + 70);
        QCOMPARE(processList->width(), processes.width() + 30);
        QCOMPARE(place(reset).topLeft(), button.topLeft() + QPoint(70, 0));
        // Without the processes panel the middle takes the right side.
        m_window->SetProcessesPanel(false);
        QVERIFY(!processList->isVisible());
        // With the processes panel hidden, the reset button moves further right than the 70 it
        // gained from the resize.
        QVERIFY(place(reset).x() > button.x() + 70);
        m_window->SetProcessesPanel(true);
        QCOMPARE(place(reset).topLeft(), button.topLeft() + QPoint(70, 0));
    }

    void theListsGiveTheirSpareWidthToTheLastColumn() {
        // Growing by 0 checks the current width first, then the same holds 300 pixels wider.
        for (int grow : {0, 300}) {
            m_window->resize(m_window->width() + grow, m_window->height());
            QTRY_VERIFY(LastColumnFills(m_window->HostList()));
            QTRY_VERIFY(LastColumnFills(m_window->ProcessList()));
        }
        // Taking the 300 back leaves later cases the size they expect.
        m_window->resize(m_window->width() - 300, m_window->height());
    }

    void anEmptySessionShowsTheProductName() {
        // The earlier removal left unsaved changes, so Close asks whether to save them and the No
        // is armed first.
        AnswerNextBox(QMessageBox::No);  // the unsaved session
        // Close returns 0 here, and the list empties on a later event.
        QCOMPARE(m_session.Close(), 0);
        QTRY_COMPARE(m_window->HostList()->RowCount(), 0);
        QCOMPARE(m_window->TrayTip(), QString("Orvane"));
    }

    void theStartArgumentOpensASessionFileAndIgnoresOtherSwitches() {
        QTemporaryDir dir;
        QString path = dir.filePath("local.orv");
        QVERIFY(WriteSessionFile(path, "localhost"));

        // "/x" is taken as a switch and ignored, so no session is opened.
        m_window->HandleCommandLine("/x");
        QCOMPARE(m_session.GetHostCount(), 0);
        m_window->HandleCommandLine(path);  // an absolute path begins with "/" too
        QCOMPARE(m_session.GetHostCount(), 1);
        QTRY_COMPARE(m_window->HostList()->RowCount(), 1);
        // The loaded session keeps the file's path as its own.
        QCOMPARE(QString::fromStdString(m_session.GetPath()), path);
    }

    void aFileThatIsNotASessionIsRefusedSayingWhy() {
        QTemporaryDir dir;
        const QString session = dir.filePath("servers.orv");
        // A valid session is opened first so that the refusal can be shown to leave it in place.
        QVERIFY(WriteSessionFile(session, "localhost"));
        m_window->HandleCommandLine(session);
        QCOMPARE(m_session.GetHostCount(), 1);
        const QString notes = dir.filePath("notes.txt");
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Renew the certificates.\n");
        file.close();

        auto box = AnswerNextBoxKeepingText(QMessageBox::Ok);
        m_window->OpenHandedOver(notes);
        // The box joins a fixed failure line and a line naming the handed-over file.
        QCOMPARE(*box, "Failed to open file.\n" + notes + " is not a session file");
        // Path, host count and title all stay those of servers.orv.
        QCOMPARE(QString::fromStdString(m_session.GetPath()), session);
        QCOMPARE(m_session.GetHostCount(), 1);
        QCOMPARE(m_window->windowTitle(), QString("Orvane - servers.orv"));
    }

    void theTitleNamesTheSessionAndItsUnsavedChanges() {
        // File > New is answered without a question, since this session has no changes at this
        // point.
        m_window->RunCommand(ID_FILE_NEW);
        QTRY_COMPARE(m_window->windowTitle(), QString("Orvane"));
        QTemporaryDir dir;
        const QString path = dir.filePath("servers.orv");
        QVERIFY(WriteSessionFile(path, "localhost"));
        m_window->HandleCommandLine(path);
        QCOMPARE(m_window->windowTitle(), QString("Orvane - servers.orv"));

        m_session.AddHost("127.0.0.1", "", "", false, false);
        // Adding a host and announcing it marks the session changed, which adds " *" to the title.
        m_window->OnHostStatus(HS_LISTCHANGED, nullptr);
        QCOMPARE(m_window->windowTitle(), QString("Orvane - servers.orv *"));

        // File > New asks about the changes by the file's name, then the title is plain.
        auto question = AnswerNextBoxKeepingText(QMessageBox::No);
        m_window->RunCommand(ID_FILE_NEW);
        QCOMPARE(*question, QString("Do you want to save the current session 'servers.orv'?"));
        QTRY_COMPARE(m_window->windowTitle(), QString("Orvane"));
        QCOMPARE(m_session.GetHostCount(), 0);
    }

    void theSettingsCommandAppliesWhatOkStored() {
        CSettings& s = AppSettings();
        s.m_bGridLines = 0;
        s.m_bDisableProcesses = 0;
        s.m_bReconnectFail = 1;
        s.m_nLoggingLevel = LOG_INFO;
        // Values every page accepts, as the defaults are.
        s.m_nStopNotificationsValue = 5;
        s.m_nAudioType = 1;
        s.m_nSMTPPort = 25;
        // refusals collects the texts the dialog would show in message boxes, as its message sink
        // does not open any.
        auto refusals = std::make_shared<QStringList>();
        // Ticks grid lines and hides the processes, stops reconnecting and logs errors only;
        // then the other way round.
        const auto settingsWith = [this, refusals](bool on) {
            QTimer::singleShot(100, [on, refusals] {
                auto* dialog = qobject_cast<CSettingsDlg*>(QApplication::activeModalWidget());
                if (!dialog) return;
                dialog->SetMessageSink([refusals](const QString& text, QMessageBox::Icon,
                                                  QMessageBox::StandardButtons) {
                    *refusals << text;
                    return QMessageBox::Ok;
                });
                for (int i = 0; i < dialog->PageCount(); ++i) {
                    auto* page = dialog->Page(i);
                    for (int id : {1208, 1194}) {
                        if (auto* box = qobject_cast<QCheckBox*>(page->Control(id))) {
                            box->setChecked(on);
                        }
                    }
                    if (auto* box = qobject_cast<QCheckBox*>(page->Control(1211))) {
                        box->setChecked(!on);
                    }
                    if (auto* level = qobject_cast<QComboBox*>(page->Control(1073))) {
                        // The combo index is set straight from the log level, so its entries are
                        // taken to be in the order of the levels.
                        level->setCurrentIndex(on ? LOG_ERROR : LOG_INFO);
                    }
                }
                dialog->accept();
                // If OK was refused the dialog is still up, and rejecting it lets RunCommand
                // return.
                if (dialog->isVisible()) dialog->reject();  // a refusal must not hang the test
            });
            m_window->RunCommand(ID_SETTINGS);
        };

        settingsWith(true);
        QVERIFY2(refusals->isEmpty(), qPrintable(refusals->join("; ")));
        QVERIFY(m_window->HostList()->GridLines() && m_window->ProcessList()->GridLines());
        QVERIFY(m_window->ProcessList()->isHidden());
        for (int i = 0; i < m_session.GetHostCount(); ++i) {
            // Each remaining host must have applied the new values at once: a reconnect delay of 0
            // and errors-only logging.
            QCOMPARE(m_session.GetHost(i)->m_nReconnectDelay.load(), 0u);
            QCOMPARE(m_session.GetHost(i)->m_log.GetLevel(), int(LOG_ERROR));
        }
        // The settings are also written to disk, under XDG_CONFIG_HOME, with both ticked options
        // stored as 1.
        const std::string stored =
            ReadFileText(std::string(::getenv("XDG_CONFIG_HOME")) + "/Orvane/registry.reg");
        QVERIFY(stored.find("\"GridLines\"=dword:00000001") != std::string::npos);
        QVERIFY(stored.find("\"DisableProcesses\"=dword:00000001") != std::string::npos);

        settingsWith(false);
        QVERIFY(!m_window->HostList()->GridLines());
        QVERIFY(!m_window->ProcessList()->isHidden());
        for (int i = 0; i < m_session.GetHostCount(); ++i) {
            // Ticking reconnect again restores the default delay, kReconnectDelaySeconds.
            QCOMPARE(m_session.GetHost(i)->m_nReconnectDelay.load(), kReconnectDelaySeconds);
            QCOMPARE(m_session.GetHost(i)->m_log.GetLevel(), int(LOG_INFO));
        }
    }

    void ctrlQQuits() {
        m_window->activateWindow();
        // Ctrl+Q reaches the window only once it is the active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        AnswerNextBox(QMessageBox::No);  // should the session have changed after all
        QTest::keyClick(m_window.get(), Qt::Key_Q, Qt::ControlModifier);
        // Quitting hides the window rather than destroying it, so cleanupTestCase still finds it
        // to reset.
        QTRY_VERIFY(!m_window->isVisible());
    }
};

ORVANE_UI_TEST(MainWindowTest);
#include "main_window_test.moc"
