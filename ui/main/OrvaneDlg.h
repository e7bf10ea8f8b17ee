#pragma once

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <map>
#include <vector>

#include "app/HostCommands.h"
#include "ui/framework/MyDialog.h"
#include "ui/main/HostToolRunner.h"
#include "ui/main/MainWindowSink.h"
#include "ui/main/OnlineCommands.h"
#include "ui/main/SessionDialogs.h"
#include "ui/tray/SystemTray.h"

class CFindComputersDlg;
class CHost;
class CHistoryPanel;
class CHostPanels;
class CMyListCtrl;
class CProcessListPanel;
class CSession;
class DatabaseLogs;
class QComboBox;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSplitter;

// Where the main window keeps its placement and its history choices.
inline constexpr const char* kMainWindowKey = "Software\\Quenbury\\Orvane\\Init";

// The main window: the session's hosts with one chosen value each; the selected host's values
// and system texts (CHostPanels), processes (CProcessListPanel) and history (CHistoryPanel),
// which it hands the host on every refresh; the tray icon, and the File commands. It receives
// every collector notice through its sink and refreshes itself once a second. Runs on the
// user-interface thread only.
class COrvaneDlg : public CMyDialog {
    Q_OBJECT
public:
    // The window works on the current session and its snapshot; logs take the report step.
    COrvaneDlg(CSession& session, CSession& snapshot, DatabaseLogs* logs);
    ~COrvaneDlg() override;

    // The start argument: a session file, or "/i" (any case) to start in the tray with the
    // last session connecting.
    void HandleCommandLine(const QString& argument);
    // A path handed over by a second instance (any text, "/i" included, is opened as a file).
    void OpenHandedOver(const QString& path);

    // Index in the session of the single selected host, or -1.
    int SelectedHost() const { return m_nSelectedHost; }
    CMyListCtrl* HostList() const { return m_pHostList; }
    CMyListCtrl* ProcessList() const;
    CSystemTray& Tray() { return m_tray; }
    // The Help menu's on-line commands and the weekly update check.
    COnlineCommands& Online() { return m_online; }
    // The weekly update check of start-up; its offer's Yes opens Check For Updates.
    void StartWeeklyUpdateCheck();
    // The text of a value or system label of the panels, or of the average box, by control
    // number (HostPanelControlId).
    QString PanelText(int controlId) const;
    // "Monitoring %d of %d hosts", or the product name for an empty session.
    QString TrayTip() const;
    void SetProcessesPanel(bool on);
    // The history charts below the panels: shown or hidden (the window grows or shrinks by
    // their height unless maximized), remembered with their span and height.
    void SetHistoryShown(bool on);
    bool IsHistoryShown() const;
    CHistoryPanel* History() const { return m_pHistory; }
    // The host list's context menu as the keyboard opens it: at the current row.
    void ShowHostMenuAtSelection();
    // The open Find Computers window, or null.
    CFindComputersDlg* FindComputersWindow() const;
    // The Add Host dialog over `parent`, with `hostName` filled in when not empty; an accepted
    // host joins the session, connects when ConnectAdd is on and becomes the selected host.
    // True when it joined.
    bool AddHost(const QString& hostName, QWidget* parent);

public slots:
    void RunCommand(int commandId);
    void RefreshNow();
    void ApplySelection();
    void OnHostStatus(int code, CPDH* host);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenu();
    void BuildControls();
    // Places the client's controls as designed, grown where the font needs more room.
    void PlaceForFont();
    void InstallResizeRules();
    // The panels' pane as wide as the client and a scroll bar.
    void UpdateClientAreaWidth();
    void CreateTray();
    void ConnectSink();

    void RebuildHostList();
    void RefreshHostNames();
    void RefreshHostValues();
    // The values and processes of the host the panels show.
    void RefreshPanels(CHost& host);
    void ClearPanels();
    void EnablePanels(bool on);
    // What the empty process list says: why it shows no processes for the selection.
    void UpdateProcessHint();
    // "Orvane - file.orv *": the open session and whether it has unsaved changes.
    void UpdateTitle();
    void UpdateProcessSampling();
    void PostRefresh();
    void UpdateTrayTip();
    void UpdateTrayItems();
    // The history charts of the selection, when shown.
    void RefreshHistory();
    // sized: the window has its stored size, taken with the history as it was then.
    void RestoreHistory(bool sized);
    // Gives the history up to wanted pixels of the splitter's height.
    void SplitForHistory(int wanted);
    void SaveHistoryChoice() const;
    // Keeps the history of the instances the selected host's combos choose.
    void WatchChosenInstances(CHost& host);

    void OnSelectionChanged();
    void OnDisplayValue(int index);
    void OnInstanceChosen(int which, int index);
    void OnAverage(bool on);
    void OnProcessColumn(int index);
    void OnReset();
    void OnAdd();
    // Opens the Find Computers window, or raises the open one.
    void ShowFindComputers();
    // Starts or stops the background network scan as ScanNetworkHosts says.
    void ApplyNetworkScan();
    void OnEdit();
    void OnRemove();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave(bool as);
    // The Settings dialog; after OK the settings are saved and applied.
    void OnSettings();
    void OnDataSources();
    // What the new settings change beyond their values; the two flags are the values of
    // "DisableProcesses" and "ReconnectFail" before the dialog.
    void ApplySettings(bool disableProcessesBefore, bool reconnectFailBefore);
    void Minimize();
    void Maximize();
    void Exit();
    void ShowFailure(CHost& host);
    // Loads a session file (null: asks for one) and says why when it cannot.
    void OpenSessionFile(const char* path);
    void ShowHostMenu(const QPoint& globalPos);
    void RunHostTool(const HostCommandInfo& command);
    void ShowTriggered(const NotificationEvent& event, std::function<void()> done);
    // The host of a status notice when it still belongs to the session.
    CHost* FindHost(CPDH* host, int* index = nullptr) const;

    CSession& m_session;
    CSession& m_snapshot;
    DatabaseLogs* m_pLogs;
    SessionDialogs m_sessionUi;
    HostCommandPrograms m_commandPrograms;
    CHostToolRunner m_toolRunner{this};
    MainWindowSink m_sink;
    CSystemTray m_tray;
    COnlineCommands m_online{this};

    QMenuBar* m_pMenuBar = nullptr;
    QScrollArea* m_pClientArea = nullptr;  // scrolls the client when the window is shorter
    QWidget* m_pClient = nullptr;
    CResizeCtrl m_layout;
    // The host list's controls and the panels at their places in the client, as designed and
    // grown for the font; the client's size that gives, and the processes panel's share of it.
    std::map<const QWidget*, QRect> m_designRects;
    QSize m_clientSize;
    QSize m_fontGrowth;  // what the font added to the design
    int m_processesWidth = 0;
    int m_hostsNarrower = 0;  // what a large font on a small screen took from the host column
    QComboBox* m_pDisplayValue = nullptr;
    CMyListCtrl* m_pHostList = nullptr;
    QPushButton *m_pAdd = nullptr, *m_pEdit = nullptr, *m_pRemove = nullptr;
    CHostPanels* m_pPanels = nullptr;
    CProcessListPanel* m_pProcesses = nullptr;
    QSplitter* m_pSplitter = nullptr;  // the panels above, the history below
    CHistoryPanel* m_pHistory = nullptr;
    QAction* m_pHistoryAction = nullptr;
    QSize m_minWindow;         // the smallest window without the history
    int m_nHistoryHeight = 0;  // the history's height when last shown

    int m_nSelectedHost = -1;
    // The host whose instance lists, system texts and processes the panels hold; compared
    // only, never followed (null once the panels are cleared or the host list rebuilt).
    const CHost* m_pPanelHost = nullptr;
    int m_nDisplayValue = CPULOAD;
    bool m_bProcessesPanel = true;
    bool m_bExiting = false;
    QPointer<CFindComputersDlg> m_pFindComputers;
    QTimer m_refreshTimer;    // timer 1: the full refresh every second
    QTimer m_selectionTimer;  // timer 2: a burst of selection changes applied once
};
