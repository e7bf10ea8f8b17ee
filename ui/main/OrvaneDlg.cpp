/*
 * Runs the main window of a host monitor: a host list showing one chosen value per host, panels
 * and a process list for the one selected host, a history, and a tray icon. Data reaches the
 * window by two routes. The first is status notices posted through m_sink, which are queued so
 * they run after the session change that sent them. The second is a one-second timer that calls
 * RefreshNow. Selection changes are gathered by a 50 ms single-shot timer into ApplySelection,
 * which sets m_nSelectedHost (a session index, also each row's key) and m_pPanelHost, the host
 * whose data the panels show. Menu, tray and context-menu commands all pass through RunCommand,
 * and closing either hides the window in the tray or saves and closes the session before quitting.
 */
#include "ui/main/OrvaneDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <ctime>

#include "app/DatabaseLogs.h"
#include "app/ReportStep.h"
#include "config/ProductInfo.h"
#include "config/Settings.h"
#include "engine/HostStatusTexts.h"
#include "rules/Host.h"
#include "session/Session.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/dialogs/ActivityLogDlg.h"
#include "ui/dialogs/HostDlg.h"
#include "ui/dialogs/TraceRouteDlg.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/TextConversion.h"
#include "ui/icons/Icons.h"
#include "ui/logview/ApplicationLogDlg.h"
#include "ui/logview/ReportLogDlg.h"
#include "ui/main/HostContextMenu.h"
#include "ui/main/HostPanels.h"
#include "ui/main/ProcessListPanel.h"
#include "ui/notify/ResourceTriggeredDlg.h"

namespace {

// Client size in pixels at scale 1; the constructor adds m_fontGrowth to both before calling
// SetDesignSize.
constexpr int kDesignWidth = 869;
constexpr int kDesignHeight = 620;

// Indexes into the three icons given to SetIcons, in this order: valid data, a host not running, a
// host running without data yet (see RefreshHostValues).
enum HostImage { IMAGE_DATA = 0, IMAGE_STOPPED = 1, IMAGE_RUNNING = 2 };

// Process-list hints chosen by UpdateProcessHint; kSelectOneHost is also the hint set at start.
const QString kSelectOneHost = "Select one host to see its processes.";
const QString kRetrieving = "Retrieving information...";
const QString kConnectHost = "Connect the host to see its processes.";
const QString kConnectAll =
    "No host is connected.\nNetwork > Connect All Hosts (Ctrl+K) connects them.";

// Connecting, connected or retrying: what Disconnect stops. A look-up of the address alone
// does not count.
bool IsConnected(const CHost& host) {
    // CM_RESOLVE is the mode RebuildHostList starts for address look-ups, so such a thread counts
    // as not connected: Connect All still connects that host and Disconnect All leaves it alone.
    return host.m_bRunning && host.m_nMode != CM_RESOLVE;
}

}  // namespace

// The order matters: the menu and controls must exist before InitDialog and before the columns,
// connections and timers below use them, and the host list is filled last, once every signal it
// can trigger is connected.
COrvaneDlg::COrvaneDlg(CSession& session, CSession& snapshot, DatabaseLogs* logs)
    : m_session(session), m_snapshot(snapshot), m_pLogs(logs), m_sessionUi(this, &session) {
    setWindowTitle(kProductName);
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    // From here until the destructor, the session reports through m_sessionUi.
    m_session.SetUi(&m_sessionUi);

    BuildMenu();
    BuildControls();
    InitDialog();
    // The scale of the design, not of the room a larger font added.
    SetDesignSize(kDesignWidth + m_fontGrowth.width(), kDesignHeight + m_fontGrowth.height());
    // The window resizes; its client follows through the rules of m_layout.
    Resize().Enable(true);
    Resize().ShowGripper(true);
    // Return belongs to the focused list or combo, never to a button.
    for (QPushButton* button : m_pClient->findChildren<QPushButton*>())
        button->setAutoDefault(false);

    // Host list: name and the chosen value; process list: name and the chosen column.
    m_pHostList->InsertColumn(0, "Name", int(157 * ScaleX()) - m_hostsNarrower);
    m_pHostList->InsertColumn(1, "Value", int(99 * ScaleX()), Qt::AlignRight);
    // The value column sorts as a number, fed by SetSortNumber in RefreshHostValues, not by the
    // text shown.
    m_pHostList->SetColumnTypes({CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_NUMBER});
    m_pHostList->SetIcons(
        {HostStatusIcon(IMAGE_DATA), HostStatusIcon(IMAGE_STOPPED), HostStatusIcon(IMAGE_RUNNING)});
    m_pHostList->SetEmptyText("Click 'Add' below to add hosts.");
    m_pHostList->SetGridLines(AppSettings().m_bGridLines != 0);
    // The list starts sorted by name, ascending.
    m_pHostList->SortBy(0, true);
    // A wider list gives the names half of the new width and the values the rest.
    m_pHostList->SetColumnGrowth(0, 50);
    m_pHostList->SetLastColumnFills(true);
    m_pProcesses->AddColumns(ScaleX());
    m_pProcesses->SetHint(kSelectOneHost);
    m_pProcesses->SetGridLines(AppSettings().m_bGridLines != 0);

    m_layout.Attach(m_pClient, true, 100);
    // The rules depend on whether the processes panel is shown, so SetProcessesPanel installs them
    // again.
    InstallResizeRules();
    // With the history shown the panels may scroll: its least size starts from the layout's.
    m_minWindow = minimumSizeHint();
    // The result says whether a saved placement was restored and is handed to RestoreHistory; the
    // processes panel is hidden first when the settings disable it.
    const bool sized = RestorePlacement(true, true, kMainWindowKey);
    if (AppSettings().m_bDisableProcesses) SetProcessesPanel(false);
    RestoreHistory(sized);

    connect(m_pDisplayValue, &QComboBox::activated, this, &COrvaneDlg::OnDisplayValue);
    connect(m_pPanels, &CHostPanels::instanceChosen, this, &COrvaneDlg::OnInstanceChosen);
    connect(m_pPanels, &CHostPanels::averageClicked, this, &COrvaneDlg::OnAverage);
    connect(m_pPanels, &CHostPanels::resetClicked, this, &COrvaneDlg::OnReset);
    connect(m_pProcesses, &CProcessListPanel::columnChosen, this, &COrvaneDlg::OnProcessColumn);
    connect(m_pRemove, &QPushButton::clicked, this, &COrvaneDlg::OnRemove);
    connect(m_pAdd, &QPushButton::clicked, this, &COrvaneDlg::OnAdd);
    connect(m_pEdit, &QPushButton::clicked, this, &COrvaneDlg::OnEdit);
    // A double-click edits through OnEdit, which works on the selection and acts only when exactly
    // one row is selected, so the clicked row's index is not needed.
    connect(m_pHostList, &CMyListCtrl::rowDoubleClicked, this, [this](int) { OnEdit(); });
    connect(m_pHostList, &CMyListCtrl::rowsSelectionChanged, this, &COrvaneDlg::OnSelectionChanged);
    // The filter lets eventFilter turn Delete, the menu key and Shift+F10 in the list into host
    // commands.
    m_pHostList->installEventFilter(this);
    connect(m_pHostList, &CMyListCtrl::rowContextMenu, this, &COrvaneDlg::ShowHostMenu);
    // Loaded before any context menu or host tool can ask for its templates.
    m_commandPrograms.Load();

    ConnectSink();
    CreateTray();

    m_pDisplayValue->setCurrentIndex(0);
    ClearPanels();
    // The panels start empty and disabled until a selected host has data; Add stays enabled
    // regardless (see EnablePanels).
    EnablePanels(false);
    // Selection changes are gathered for 50 ms and applied once, so a drag across many rows runs
    // ApplySelection once, after the last change.
    m_selectionTimer.setSingleShot(true);
    m_selectionTimer.setInterval(50);
    connect(&m_selectionTimer, &QTimer::timeout, this, &COrvaneDlg::ApplySelection);
    connect(&m_refreshTimer, &QTimer::timeout, this, &COrvaneDlg::RefreshNow);
    // Every second: values, tray tip, report step, panels and history (RefreshNow).
    m_refreshTimer.start(1000);
    // Also starts an address look-up for each host that is not running and has no address yet.
    RebuildHostList();
    UpdateTitle();
}

COrvaneDlg::~COrvaneDlg() {
    // Released as closeEvent does; then the session stops reporting to m_sessionUi, which goes
    // away with this window.
    m_sink.ReleaseWaiters();
    m_session.SetUi(nullptr);
}

void COrvaneDlg::ConnectSink() {
    // Posted, as window messages were: a notice sent while the session is being changed is
    // handled after that change is complete.
    const auto posted = Qt::QueuedConnection;
    connect(&m_sink, &MainWindowSink::hostStatus, this, &COrvaneDlg::OnHostStatus, posted);
    connect(
        &m_sink, &MainWindowSink::errorBox, this,
        [this](const QString& text, std::function<void()> done) {
            // done runs only after the modal box returns, so whoever supplied it learns when the
            // box was dismissed.
            ShowErrorBox(this, text);
            done();
        },
        posted);
    connect(
        &m_sink, &MainWindowSink::balloon, this,
        [this](const QString& title, const QString& text) {
            // The tray call takes the text before the title.
            m_tray.ShowBalloon(text, title, 2, 10);
        },
        posted);
    connect(
        &m_sink, &MainWindowSink::flash, this,
        [this](int seconds) { m_tray.Animate(100, seconds); }, posted);
    connect(&m_sink, &MainWindowSink::triggeredDialog, this, &COrvaneDlg::ShowTriggered, posted);
}

void COrvaneDlg::CreateTray() {
    // Connected before Create, so they are in place whatever Create returns. When Create fails,
    // the icon list, default item and item states are left unset; Minimize then falls back to the
    // task bar through IsAvailable.
    connect(&m_tray, &CSystemTray::commandTriggered, this, &COrvaneDlg::RunCommand);
    connect(&m_tray, &CSystemTray::menuAboutToShow, this, &COrvaneDlg::UpdateTrayItems);
    if (!m_tray.Create(kProductName, TrayIcon())) return;
    m_tray.SetIconList(FlashFrames());
    m_tray.SetMenuDefaultItem(ID_MINIMIZE);
    UpdateTrayItems();
}

void COrvaneDlg::ShowTriggered(const NotificationEvent& event, std::function<void()> done) {
    // With a dialog, done runs when it finishes; without one, done runs at once, so the sender is
    // never left waiting.
    QDialog* dialog = CResourceTriggeredDlg::ShowFor(event, this);
    if (!dialog) {
        done();
        return;
    }
    connect(dialog, &QDialog::finished, this, [done] { done(); });
}

// ---- command line and hand-over ----

void COrvaneDlg::HandleCommandLine(const QString& argument) {
    if (argument.isEmpty()) return;
    // Compared case-insensitively, so "/I" also works: the last session is reopened, the window
    // goes to the tray and every host is connected. Minimize sets the Maximize default again when
    // a tray exists.
    if (argument.compare("/i", Qt::CaseInsensitive) == 0) {
        m_session.OpenLastSession();
        m_tray.SetMenuDefaultItem(ID_MAXIMIZE);
        Minimize();
        for (int i = 0; i < m_session.GetHostCount(); ++i) m_session.GetHost(i)->ConnectHost();
        return;
    }
    // Other switches ("/x") are ignored; absolute paths begin with "/" too on this system.
    if (argument.startsWith('/') && argument.indexOf('/', 1) < 0) return;
    OpenSessionFile(argument.toLocal8Bit().constData());
    UpdateTitle();
}

void COrvaneDlg::OpenHandedOver(const QString& path) {
    // A hidden window comes back through Maximize; a visible one is only raised and activated,
    // never resized. An empty path only brings the window forward.
    if (!isVisible()) Maximize();
    raise();
    activateWindow();
    if (!path.isEmpty()) OpenSessionFile(path.toLocal8Bit().constData());
    UpdateTitle();
}

// ---- commands ----

void COrvaneDlg::RunCommand(int commandId) {
    // Every command ends in UpdateTitle, since many of them can change the session's path or
    // modified state.
    switch (commandId) {
        case ID_FILE_NEW:
            OnFileNew();
            break;
        case ID_FILE_OPEN:
            OnFileOpen();
            break;
        case ID_FILE_SAVE:
            OnFileSave(false);
            break;
        case ID_FILE_SAVE_AS:
            OnFileSave(true);
            break;
        case ID_APP_ABOUT:
            m_online.About();
            break;
        case ID_CHECK_UPDATES:
            m_online.CheckForUpdates();
            break;
        case ID_FEEDBACK:
            m_online.Feedback();
            break;
        case ID_ONLINE_DOCUMENTATION:
        case ID_HELP:
            m_online.OnlineDocumentation();
            break;
        case ID_APP_EXIT:
            Exit();
            break;
        case ID_MINIMIZE:
            Minimize();
            break;
        case ID_MAXIMIZE:
            Maximize();
            break;
        case ID_CLOSE_NOTICES:
            CResourceTriggeredDlg::CloseAll();
            UpdateTrayItems();
            break;
        case ID_CONNECT:
        case ID_DISCONNECT:
            // Acts on each selected row, not on m_nSelectedHost, which is -1 when several rows are
            // selected; rows whose key names no host are skipped.
            for (int row : m_pHostList->SelectedRows()) {
                CHost* host = m_session.GetHost(m_pHostList->GetRowKey(row));
                if (!host) continue;
                if (commandId == ID_CONNECT) {
                    host->ConnectHost();
                } else {
                    host->DisconnectHost();
                }
            }
            // Refreshed once control returns to the event loop, not after up to a second of
            // waiting for the timer.
            PostRefresh();
            break;
        case ID_CONNECT_ALL:
        case ID_DISCONNECT_ALL:
            for (int i = 0; i < m_session.GetHostCount(); ++i) {
                CHost* host = m_session.GetHost(i);
                // Only hosts in the opposite state are touched, so Connect All does not restart a
                // connected host, and a host only looking up its address counts as disconnected.
                if (commandId == ID_CONNECT_ALL && !IsConnected(*host)) host->ConnectHost();
                if (commandId == ID_DISCONNECT_ALL && IsConnected(*host)) host->DisconnectHost();
            }
            PostRefresh();
            break;
        case ID_DATA_SOURCES:
            OnDataSources();
            break;
        case ID_SETTINGS:
            OnSettings();
            break;
        case ID_FIND_COMPUTERS:
            ShowFindComputers();
            break;
        case ID_TRACE_ROUTE:
            // Passes the host at m_nSelectedHost, which is -1 unless exactly one row is selected.
            ShowTraceRoute(m_session.GetHost(m_nSelectedHost), this);
            break;
        case ID_APPLICATION_LOG:
            CApplicationLogDlg::Open(this);
            break;
        case ID_REPORT_LOG:
            CReportLogDlg::Open(this);
            break;
        case ID_ACTIVITY_LOG:
            if (CHost* host = m_session.GetHost(m_nSelectedHost)) {
                CActivityLogDlg dialog(host->m_log, ToQString(host->GetHost()), this);
                dialog.exec();
            }
            break;
        default:
            // Any other id is looked up among the host tools; an id unknown there only leads to
            // the title update below.
            if (const HostCommandInfo* command = HostCommandById(commandId)) RunHostTool(*command);
            break;  // the commands of features still to come are disabled
    }
    UpdateTitle();
}

void COrvaneDlg::OnFileNew() {
    // Only a session that closed (result 0) is assigned to the snapshot; a non-zero result leaves
    // both unchanged.
    if (m_session.Close() == 0) m_snapshot = m_session;
}

void COrvaneDlg::OpenSessionFile(const char* path) {
    // Results of -1 and above show nothing; below -1, the session's load error follows the
    // message.
    if (m_session.Load(path) < -1) {
        ShowErrorBox(this, QStringLiteral("Failed to open file.\n") +
                               QString::fromStdString(m_session.GetLoadError()));
    }
}

void COrvaneDlg::OnFileOpen() {
    OpenSessionFile(nullptr);
}

void COrvaneDlg::OnFileSave(bool as) {
    // The same rule as loading: only a result below -1 is reported.
    if ((as ? m_session.SaveAs() : m_session.Save()) < -1)
        ShowErrorBox(this, "Failed to save file.");
}

void COrvaneDlg::StartWeeklyUpdateCheck() {
    // The current time is cut to 32 bits; a Yes to the offer runs the same command as the Check
    // For Updates menu item.
    m_online.StartWeeklyCheck(static_cast<uint32_t>(std::time(nullptr)),
                              [this] { RunCommand(ID_CHECK_UPDATES); });
}

void COrvaneDlg::Minimize() {
    // The tray path stops process sampling on every host and clears the panels while the window
    // cannot be seen; Maximize brings both back through ApplySelection.
    if (!m_tray.IsAvailable()) {
        // Without a tray host the window must stay reachable: the task bar keeps it.
        showMinimized();
        return;
    }
    CSystemTray::MinimiseToTray(this);
    m_tray.SetMenuDefaultItem(ID_MAXIMIZE);
    for (int i = 0; i < m_session.GetHostCount(); ++i) {
        m_session.GetHost(i)->EnableProcessList(false);
    }
    ClearPanels();
    UpdateTrayItems();
}

void COrvaneDlg::Maximize() {
    // From the tray the window comes back as it was; a window already shown is maximised.
    const bool shown = isVisible() && !isMinimized();
    // shown was read before this call, so a window coming back from the tray returns as it was and
    // is not also maximised.
    CSystemTray::RestoreFromTray(this);
    if (shown) showMaximized();
    m_tray.SetMenuDefaultItem(ID_MINIMIZE);
    // Refills the panels and restarts the selected host's process sampling that Minimize turned
    // off.
    ApplySelection();
    UpdateTrayItems();
}

void COrvaneDlg::UpdateTrayItems() {
    // Maximize stays enabled while the window is hidden, minimised, or shown but not maximised;
    // Minimize is enabled only while the window is shown.
    bool shown = isVisible() && !isMinimized();
    if (QAction* maximize = m_tray.Action(ID_MAXIMIZE))
        maximize->setEnabled(!shown || !isMaximized());
    if (QAction* minimize = m_tray.Action(ID_MINIMIZE)) minimize->setEnabled(shown);
    if (QAction* close = m_tray.Action(ID_CLOSE_NOTICES))
        close->setEnabled(!CResourceTriggeredDlg::OpenNotices().isEmpty());
}

void COrvaneDlg::Exit() {
    // The flag makes closeEvent quit instead of hiding in the tray. It is reset because the close
    // can be refused when the session does not close, leaving the window open.
    m_bExiting = true;
    close();
    m_bExiting = false;
}

void COrvaneDlg::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the main window.
    if (event->key() == Qt::Key_Escape) return;
    CMyDialog::keyPressEvent(event);
}

bool COrvaneDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pHostList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Delete in the host list means "Remove...".
        if (key->key() == Qt::Key_Delete) {
            // Returning true keeps the list from also handling the key.
            OnRemove();
            return true;
        }
        // The menu key and Shift+F10 open the context menu, as on every desktop.
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            ShowHostMenuAtSelection();
            return true;
        }
    }
    return CMyDialog::eventFilter(watched, event);
}

void COrvaneDlg::changeEvent(QEvent* event) {
    CMyDialog::changeEvent(event);
    // Only when a tray exists; without one the window stays minimised on the task bar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray.IsAvailable()) {
        // Minimising always goes to the tray.
        QTimer::singleShot(0, this, [this] {
            // Deferred by a zero timer so the state changes after this notice is handled; the
            // minimised flag is cleared first so the window is hidden in the tray rather than left
            // minimised.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            Minimize();
        });
    }
}

void COrvaneDlg::closeEvent(QCloseEvent* event) {
    // The close box hides in the tray unless the settings say it quits.
    if (!m_bExiting && !AppSettings().m_bXbtnQuit && m_tray.IsAvailable()) {
        event->ignore();
        Minimize();
        return;
    }
    // Saved before Close, so it is saved even when Close is refused and the window stays open.
    m_session.SaveLastSession();
    // A non-zero result keeps the window open and the application running.
    if (m_session.Close() != 0) {
        event->ignore();
        return;
    }
    // Only after the session has closed: the placement is saved, the timer is stopped so
    // RefreshNow no longer reads the session, waiters are released, then the application quits.
    SavePlacement(true, true, kMainWindowKey);
    m_refreshTimer.stop();
    m_sink.ReleaseWaiters();
    event->accept();
    QApplication::quit();
}

void COrvaneDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Any URL is accepted here; dropEvent then opens only the first one, and only when it is a
    // local file.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void COrvaneDlg::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    OpenSessionFile(urls.front().toLocalFile().toLocal8Bit().constData());
    UpdateTitle();
}

void COrvaneDlg::ShowHostMenu(const QPoint& globalPos) {
    HostSelection selection;
    // The menu builder gets two counts: selected rows that name a host, and how many of those are
    // connected. Rows whose key names no host are not counted.
    for (int row : m_pHostList->SelectedRows()) {
        const CHost* host = m_session.GetHost(m_pHostList->GetRowKey(row));
        if (!host) continue;
        ++selection.hosts;
        if (IsConnected(*host)) ++selection.connected;
    }
    QMenu* menu = BuildHostContextMenu(
        this, selection, [this](int id) { RunCommand(id); }, &m_commandPrograms);
    menu->popup(globalPos);
}

void COrvaneDlg::ShowHostMenuAtSelection() {
    // Below the current row when it is selected, else below the first selected row, else at
    // the top of the list.
    const std::vector<int> rows = m_pHostList->SelectedRows();
    QPoint local(0, 0);
    if (!rows.empty()) {
        const QModelIndex current = m_pHostList->currentIndex();
        const bool currentSelected =
            current.isValid() && std::find(rows.begin(), rows.end(), current.row()) != rows.end();
        const QModelIndex index =
            m_pHostList->model()->index(currentSelected ? current.row() : rows.front(), 0);
        m_pHostList->scrollTo(index);
        const QRect rect = m_pHostList->visualRect(index);
        // One row height in from the left, on the row's bottom edge. Example: a row at left 0, top
        // 40 and height 20 has bottom 59, so the menu opens at (20, 59).
        local = QPoint(rect.left() + rect.height(), rect.bottom());
    }
    // Mapped from the viewport, because visualRect gives viewport coordinates.
    ShowHostMenu(m_pHostList->viewport()->mapToGlobal(local));
}

void COrvaneDlg::RunHostTool(const HostCommandInfo& command) {
    CHost* host = m_session.GetHost(m_nSelectedHost);
    if (!host) return;
    // Custom tools take their template from the settings, the others from m_commandPrograms by
    // kind; the selected host's tags fill it in.
    std::string templ = command.kind == HostCommandKind::Custom
                            ? AppSettings().GetCustomHostCmdRun()
                            : m_commandPrograms.Template(command.kind);
    m_toolRunner.Run(command.kind, templ, HostCommandTags::ForHost(*host));
}

// ---- host list ----

CHost* COrvaneDlg::FindHost(CPDH* pdh, int* index) const {
    // Matches by pointer, since notices name a host by its CPDH base. The index found is the
    // host's session index, which is also its row key.
    for (int i = 0; i < m_session.GetHostCount(); ++i) {
        CHost* host = m_session.GetHost(i);
        if (static_cast<CPDH*>(host) == pdh) {
            if (index) *index = i;
            return host;
        }
    }
    return nullptr;
}

void COrvaneDlg::RebuildHostList() {
    // Indexes may now name other hosts: the panels are filled afresh.
    m_pPanelHost = nullptr;
    // Updates are paused and the top row is remembered, so refilling every row neither flickers
    // nor scrolls back to the top.
    m_pHostList->setUpdatesEnabled(false);
    m_pHostList->RememberTopRow();
    m_pHostList->DeleteAllRows();
    for (int i = 0; i < m_session.GetHostCount(); ++i) {
        m_pHostList->AppendRow(QString());
        // Each row's key is the host's session index; the two Refresh calls below fill the text.
        m_pHostList->SetRowKey(-1, i);
    }
    RefreshHostNames();
    RefreshHostValues();
    // A selected index past the new host count is dropped; otherwise the row with that key is
    // selected again, even if the index now names another host.
    if (m_nSelectedHost >= m_session.GetHostCount()) m_nSelectedHost = -1;
    for (int row = 0; row < m_pHostList->RowCount(); ++row) {
        if (m_pHostList->GetRowKey(row) == m_nSelectedHost) m_pHostList->SelectRow(row);
    }
    m_pHostList->RestoreTopRow();
    m_pHostList->setUpdatesEnabled(true);
    // Addresses for the list, for hosts that are not connected.
    for (int i = 0; i < m_session.GetHostCount(); ++i) {
        CHost* host = m_session.GetHost(i);
        // Only hosts that are not running and have no address yet start a look-up, so a rebuild
        // neither restarts a thread nor repeats a look-up already done.
        if (!host->m_bRunning && host->GetAddress().empty()) host->StartThread(CM_RESOLVE);
    }
}

void COrvaneDlg::RefreshHostNames() {
    bool showIp = AppSettings().m_bShowIP != 0;
    for (int row = 0; row < m_pHostList->RowCount(); ++row) {
        CHost* host = m_session.GetHost(m_pHostList->GetRowKey(row));
        if (!host) continue;
        std::string address = host->GetAddress();
        // The address is shown only when the ShowIP setting is on and the address is known;
        // otherwise the host name is shown. The sort text follows the shown text.
        QString name = ToQString(showIp && !address.empty() ? address : host->GetHost());
        m_pHostList->SetItemText(row, 0, name);
        m_pHostList->SetSortText(row, 0, name);
    }
}

void COrvaneDlg::RefreshHostValues() {
    for (int row = 0; row < m_pHostList->RowCount(); ++row) {
        CHost* host = m_session.GetHost(m_pHostList->GetRowKey(row));
        if (!host) continue;
        // With valid data, the chosen resource's current value is shown as text and stored as an
        // integer sort number. Otherwise the status text is shown with sort number 0 and a running
        // or stopped icon.
        if (host->m_bDataValid) {
            auto samples = host->GetSamples();
            m_pHostList->SetItemText(
                row, 1, ToQString(host->GetCurrentText(ResourceValue(m_nDisplayValue), 0)));
            m_pHostList->SetSortNumber(
                row, 1,
                int64_t(CHostValues::CurrentValue(*samples, ResourceValue(m_nDisplayValue), 0)));
            m_pHostList->SetItemImage(row, IMAGE_DATA);
        } else {
            m_pHostList->SetItemText(row, 1, ToQString(host->GetStatusText()));
            m_pHostList->SetSortNumber(row, 1, 0);
            m_pHostList->SetItemImage(row, host->m_bRunning ? IMAGE_RUNNING : IMAGE_STOPPED);
        }
    }
    // Re-sorted each time in the current direction, since the values change every second.
    m_pHostList->SortBy(-1, m_pHostList->SortAscending());
}

// ---- refresh ----

void COrvaneDlg::RefreshNow() {
    RefreshHostValues();
    UpdateTrayTip();
    // Runs only when logs exist and a report type is set; it receives every host of the session as
    // its CPDH base.
    if (m_pLogs && AppSettings().m_nReportType) {
        std::vector<CPDH*> hosts;
        for (int i = 0; i < m_session.GetHostCount(); ++i) hosts.push_back(m_session.GetHost(i));
        RunReportStep(m_pLogs->m_reportLog, hosts);
    }
    CHost* host = m_session.GetHost(m_nSelectedHost);
    // The panels update only for a single selected host with valid data.
    if (host && host->m_bDataValid) {
        m_pPanels->RefreshAverageLabel(*host);
        RefreshPanels(*host);
    }
    UpdateProcessHint();
    RefreshHistory();
}

void COrvaneDlg::PostRefresh() {
    // A zero timer: the refresh runs after the current event is handled. Calls are not merged, so
    // each call queues one refresh.
    QTimer::singleShot(0, this, &COrvaneDlg::RefreshNow);
}

QString COrvaneDlg::TrayTip() const {
    int count = m_session.GetHostCount();
    // With no hosts the tip is the product name. Example: 5 hosts, 2 with valid data, gives
    // "Monitoring 2 of 5 hosts".
    if (count == 0) return kProductName;
    int monitored = 0;
    for (int i = 0; i < count; ++i) monitored += m_session.GetHost(i)->m_bDataValid ? 1 : 0;
    return QString("Monitoring %1 of %2 hosts").arg(monitored).arg(count);
}

void COrvaneDlg::UpdateTrayTip() {
    m_tray.SetTooltipText(TrayTip());
}

void COrvaneDlg::RefreshPanels(CHost& host) {
    m_pPanels->RefreshValues(host);
    // The process list changes only when the host's process list is valid; otherwise it keeps what
    // it showed.
    if (host.m_bProcessListValid) m_pProcesses->ShowProcesses(*host.GetSamples());
}

void COrvaneDlg::ClearPanels() {
    // Clearing m_pPanelHost makes ApplySelection fill the panels afresh for the next host with
    // data.
    m_pPanelHost = nullptr;
    m_pPanels->Clear();
    m_pProcesses->Clear();
}

void COrvaneDlg::UpdateProcessHint() {
    CHost* host = m_session.GetHost(m_nSelectedHost);
    QString hint = kSelectOneHost;
    // Cases are checked in order: the selected host failed, is not connected, or is retrieving.
    // With no single selection, when hosts exist, no row is selected and none is connected, the
    // Connect All hint is used. Every other case, including several selected rows, keeps
    // kSelectOneHost.
    if (host && host->m_bFailed) {
        // Why the host has no processes to show, as its activity log says it.
        hint = ToQString(HostFailureReason(*host, "\n"));
    } else if (host && !IsConnected(*host)) {
        hint = kConnectHost;
    } else if (host) {
        hint = kRetrieving;
    } else if (m_session.GetHostCount() > 0 && m_pHostList->SelectedRows().empty()) {
        bool any = false;
        for (int i = 0; i < m_session.GetHostCount(); ++i)
            any = any || IsConnected(*m_session.GetHost(i));
        if (!any) hint = kConnectAll;
    }
    m_pProcesses->SetHint(hint);
}

void COrvaneDlg::UpdateTitle() {
    QString title = kProductName;
    const std::string& path = m_session.GetPath();
    // Example: path "/x/farm.ovs" with unsaved changes gives kProductName + " - farm.ovs *".
    if (!path.empty()) title += " - " + QFileInfo(ToQString(path)).fileName();
    if (m_session.IsModified()) title += " *";
    // Set only when it differs, since this runs after every command and many notices.
    if (title != windowTitle()) setWindowTitle(title);
}

void COrvaneDlg::EnablePanels(bool on) {
    m_pPanels->EnableControls(on);
    m_pProcesses->EnableControls(on);
    // Add never depends on a selection.
    m_pAdd->setEnabled(true);
    m_pEdit->setEnabled(on);
    m_pRemove->setEnabled(on);
}

// ---- selection ----

void COrvaneDlg::OnSelectionChanged() {
    // Restarted on each change, so only the state after the last change within 50 ms is applied.
    m_selectionTimer.start();
}

void COrvaneDlg::ApplySelection() {
    std::vector<int> rows = m_pHostList->SelectedRows();
    // Exactly one selected row picks a host; no rows or several rows give -1.
    m_nSelectedHost = rows.size() == 1 ? m_pHostList->GetRowKey(rows.front()) : -1;
    CHost* host = m_session.GetHost(m_nSelectedHost);
    const bool valid = host && host->m_bDataValid;
    // The panels of the host they already show are updated in place: a notice must not cost
    // the user the process list's scroll position and selection, or close an open combo.
    if (!valid || host != m_pPanelHost) ClearPanels();
    if (!host) {
        EnablePanels(false);
        // With no single host, Remove still works on a multiple selection.
        m_pRemove->setEnabled(!rows.empty());
    } else if (valid) {
        EnablePanels(true);
        m_pPanels->ShowHost(*host);
        m_pProcesses->SetColumn(host->m_nSelComboProcesses);
        m_pPanelHost = host;
    } else {
        // A selected host without data yet can still be edited or removed, though its panels stay
        // disabled.
        EnablePanels(false);
        m_pEdit->setEnabled(true);
        m_pRemove->setEnabled(true);
    }
    UpdateProcessHint();
    UpdateProcessSampling();
    // The new panels get values without waiting up to a second for the timer.
    PostRefresh();
}

void COrvaneDlg::UpdateProcessSampling() {
    // Only the selected host samples processes, and only while the panel is on, not disabled in
    // the settings, and the window is visible; every other host is switched off.
    bool sample = m_bProcessesPanel && !AppSettings().m_bDisableProcesses && isVisible();
    for (int i = 0; i < m_session.GetHostCount(); ++i) {
        m_session.GetHost(i)->EnableProcessList(sample && i == m_nSelectedHost);
    }
}

// ---- controls ----

void COrvaneDlg::OnDisplayValue(int index) {
    // The combo position is passed to ResourceValue as is, both for the text and for the sort
    // numbers.
    m_nDisplayValue = index;
    RefreshNow();
}

void COrvaneDlg::OnInstanceChosen(int which, int index) {
    CHost* host = m_session.GetHost(m_nSelectedHost);
    if (!host) return;
    // which picks the processor (0), disk (1) or network (2) choice of the selected host.
    int32_t* choices[] = {&host->m_nSelComboCpu, &host->m_nSelComboDisk, &host->m_nSelComboNet};
    *choices[which] = index;
    WatchChosenInstances(*host);
    // The history charts follow the processor choice as the disk and network panels do.
    if (which > 0 || IsHistoryShown()) RefreshNow();
    UpdateTitle();
}

void COrvaneDlg::OnAverage(bool on) {
    if (CHost* host = m_session.GetHost(m_nSelectedHost)) {
        // Stored as 1 or 0 on the host, then shown at once.
        host->m_bCheckAverage = on ? 1 : 0;
        RefreshNow();
    }
    UpdateTitle();
}

void COrvaneDlg::OnProcessColumn(int index) {
    CHost* host = m_session.GetHost(m_nSelectedHost);
    // Choosing the same column again does nothing. A new column empties the list until the next
    // process notice fills it.
    if (!host || index == host->m_nSelComboProcesses) return;
    host->SetSelComboProcesses(index);
    m_pProcesses->Clear();
    UpdateTitle();
}

void COrvaneDlg::OnReset() {
    // The reset is requested of the host, not performed here.
    if (CHost* host = m_session.GetHost(m_nSelectedHost)) host->RequestResetAverages();
}

void COrvaneDlg::OnAdd() {
    AddHost(QString(), this);
}

bool COrvaneDlg::AddHost(const QString& hostName, QWidget* parent) {
    // Index -1 opens the dialog for a new host; a non-empty name is filled in ahead.
    CHostDlg dialog(m_session, -1, parent);
    if (!hostName.isEmpty()) dialog.SetHostName(hostName);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Returns true only when the dialog is accepted and the session adds the host (result 0). The
    // new host's index is the last one, and the list is rebuilt through the posted HS_LISTCHANGED
    // notice.
    if (m_session.AddHostAndConnect(dialog.GetHost()) != 0) return false;
    m_nSelectedHost = m_session.GetHostCount() - 1;
    m_sink.PostHostStatus(HS_LISTCHANGED, nullptr);
    return true;
}

void COrvaneDlg::OnEdit() {
    std::vector<int> rows = m_pHostList->SelectedRows();
    if (rows.size() != 1) return;
    const int index = m_pHostList->GetRowKey(rows.front());
    CHostDlg dialog(m_session, index, this);
    const int result = dialog.exec();
    UpdateTitle();  // rules edited on the way count even when the host dialog is cancelled
    if (result != QDialog::Accepted) return;
    // Replaced selects the last index and rebuilds through the notice; Updated keeps the index and
    // only applies the selection again.
    switch (m_session.EditHost(index, dialog.GetHost())) {
        case CSession::HostEdit::Missing:  // removed meanwhile
            return;
        case CSession::HostEdit::Replaced:
            m_nSelectedHost = m_session.GetHostCount() - 1;
            m_sink.PostHostStatus(HS_LISTCHANGED, nullptr);
            return;
        case CSession::HostEdit::Updated:
            ApplySelection();
            UpdateTitle();
            return;
    }
}

void COrvaneDlg::OnRemove() {
    std::vector<int> rows = m_pHostList->SelectedRows();
    if (rows.empty()) return;
    if (QMessageBox::question(this, kProductName,
                              "Are you sure you want to remove the selected hosts?") !=
        QMessageBox::Yes) {
        return;
    }
    std::vector<int> indexes;
    for (int row : rows) indexes.push_back(m_pHostList->GetRowKey(row));
    // Removed from the highest index down, so each removal leaves the lower ones unchanged:
    // indexes 1 and 3 go as 3, then 1.
    std::sort(indexes.rbegin(), indexes.rend());
    for (int index : indexes) m_session.RemoveHost(index);
    // Indexes have shifted, so nothing stays selected and the list is rebuilt at once rather than
    // through a notice.
    m_nSelectedHost = -1;
    RebuildHostList();
    ApplySelection();
    UpdateTitle();
}

void COrvaneDlg::SetProcessesPanel(bool on) {
    m_bProcessesPanel = on;
    m_pProcesses->SetShown(on);
    // The resize rules depend on whether the panel is shown, and sampling stops as soon as the
    // panel is hidden.
    InstallResizeRules();
    UpdateProcessSampling();
}

QString COrvaneDlg::PanelText(int controlId) const {
    return m_pPanels->ControlText(controlId);
}

CMyListCtrl* COrvaneDlg::ProcessList() const {
    return m_pProcesses->List();
}

// ---- collector notices ----

void COrvaneDlg::OnHostStatus(int code, CPDH* pdh) {
    // A list change rebuilds everything. Other notices name a host, which is found by pointer
    // because the notice may have been posted before a change of indexes.
    if (code == HS_LISTCHANGED) {
        RebuildHostList();
        ApplySelection();
        UpdateTitle();
        return;
    }
    int index = -1;
    CHost* host = FindHost(pdh, &index);
    if (!host) return;  // removed meanwhile
    if (code == HS_PROCESSES_AVAILABLE) {
        // Every pass brings it: a refresh of what the panels show, never a new selection.
        if (index == m_nSelectedHost && host == m_pPanelHost && host->m_bDataValid) {
            RefreshPanels(*host);
        }
        return;
    }
    // Each code that has a log text is written to the host's activity log, whether or not the host
    // is selected.
    std::string text = HostStatusLogText(code, host->GetHost());
    if (!text.empty()) host->m_log.LogInfo("%s", text.c_str());
    if (code == HS_FAILED) ShowFailure(*host);
    // Names are refreshed on these two codes because a name can show the address (ShowIP).
    if (code == HS_INITIALIZED || code == HS_QUERYING) RefreshHostNames();
    // Without a single selection nothing more changes here; the timer shows the new values.
    if (m_nSelectedHost < 0) return;
    // Codes in progress only refresh. Every other code applies the selection again, since what the
    // panels enable depends on whether the host has data.
    if (code == HS_INITIALIZING || code == HS_CONNECTING || code == HS_QUERYING ||
        code == HS_DISCONNECTING) {
        PostRefresh();
    } else {
        ApplySelection();
    }
}

void COrvaneDlg::ShowFailure(CHost& host) {
    int result = host.m_nResult;
    unsigned delay = host.m_nReconnectDelay;
    // The balloon stays short; the log says why.
    host.m_log.LogError("%s", HostFailureReason(host).c_str());
    // The result, host name and reconnect delay form the balloon text, with its lines joined by
    // newlines.
    std::string balloon = HostFailureText(result, host.GetHost(), delay, "\n");
    // Only the host dialog asks about keys; elsewhere the user learns where to accept one.
    if (host.GetConnectErrorKind() == SshErrorKind::HostKeyUnknown) {
        std::string why = "The host key of '" + host.GetHost() +
                          "' is not known yet: check the host with Edit Host to accept it.";
        host.m_log.LogError("%s", why.c_str());
        balloon += "\n" + why;
    }
    // The balloon appears only when the BalloonTips setting is on; the log entries above are
    // written either way.
    if (AppSettings().m_bBalloonTips) {
        m_tray.ShowBalloon(ToQString(balloon), ToQString(HostFailureTitle(result)), 3, 10);
    }
}
