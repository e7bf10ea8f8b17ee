// The main window's menus, its host list, where the panels go for the font, and the resize
// rules.

#include <QComboBox>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/ValueFacts.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/CommandIds.h"
#include "ui/main/HistoryPanel.h"
#include "ui/main/HostPanels.h"
#include "ui/main/OrvaneDlg.h"
#include "ui/main/ProcessListPanel.h"

namespace {

// The client area as designed, below the menu bar.
constexpr int kClientWidth = 861;
// The host column as designed, and the least it gives up to a large font (its names elide).
constexpr int kHostsColumnWidth = 290;
constexpr int kHostsColumnLeast = 230;
// The widest the window's least width may be: a 1280-pixel screen, or a narrower one it is on,
// less a window frame.
constexpr int kLeastWidthScreen = 1280;
constexpr int kFrameAllowance = 10;
constexpr int kClientHeight = 560;
// How much narrower the window was designed without the processes panel.
constexpr int kProcessesPanelWidth = 869 - 671;
// The least height of the panels' pane beside the history; shorter, they scroll.
constexpr int kLeastClientHeight = 300;

const QString kNotYet = "Not available yet";

}  // namespace

void COrvaneDlg::BuildMenu() {
    m_pMenuBar = new QMenuBar(this);
    auto add = [this](QMenu* menu, const QString& text, int id, const QKeySequence& keys = {},
                      bool available = true) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        action->setData(id);
        if (!available) {
            action->setEnabled(false);
            action->setToolTip(kNotYet);
        }
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        return action;
    };
    QMenu* file = m_pMenuBar->addMenu("&File");
    add(file, "&New", ID_FILE_NEW, QKeySequence("Ctrl+N"));
    add(file, "&Open...", ID_FILE_OPEN, QKeySequence("Ctrl+O"));
    add(file, "&Save", ID_FILE_SAVE, QKeySequence("Ctrl+S"));
    add(file, "Save &As...", ID_FILE_SAVE_AS);
    file->addSeparator();
    add(file, "Se&ttings...", ID_SETTINGS);
    file->addSeparator();
    add(file, "E&xit", ID_APP_EXIT, QKeySequence("Ctrl+Q"));
    QMenu* database = m_pMenuBar->addMenu("&Database");
    add(database, "&Application Log...", ID_APPLICATION_LOG, QKeySequence("Ctrl+A"));
    add(database, "&Report Log...", ID_REPORT_LOG, QKeySequence("Ctrl+R"));
    database->addSeparator();
    add(database, "Data &Sources...", ID_DATA_SOURCES);
    QMenu* network = m_pMenuBar->addMenu("&Network");
    add(network, "&Find Computers...", ID_FIND_COMPUTERS);
    // Traces the single selected host, as the host list's menu does.
    QAction* traceRoute = add(network, "&Trace Route...", ID_TRACE_ROUTE);
    connect(network, &QMenu::aboutToShow, this, [this, traceRoute] {
        const bool one = m_session.GetHost(m_nSelectedHost) != nullptr;
        traceRoute->setEnabled(one);
        traceRoute->setToolTip(one ? QString() : "Select one host in the host list first.");
    });
    network->addSeparator();
    // Every host of the session at once, as a session opened without connecting needs.
    add(network, "&Connect All Hosts", ID_CONNECT_ALL, QKeySequence("Ctrl+K"));
    add(network, "&Disconnect All Hosts", ID_DISCONNECT_ALL);
    QMenu* view = m_pMenuBar->addMenu("&View");
    m_pHistoryAction = view->addAction("&History");
    m_pHistoryAction->setCheckable(true);
    m_pHistoryAction->setShortcut(QKeySequence("Ctrl+H"));
    m_pHistoryAction->setToolTip("Charts of the selected hosts' values over the last day");
    connect(m_pHistoryAction, &QAction::toggled, this, &COrvaneDlg::SetHistoryShown);
    QMenu* help = m_pMenuBar->addMenu("&Help");
    add(help, "Online &Documentation...", ID_ONLINE_DOCUMENTATION, QKeySequence("F1"));
    add(help, "Check For &Updates...", ID_CHECK_UPDATES);
    add(help, "&Feedback...", ID_FEEDBACK);
    help->addSeparator();
    add(help, "&About Orvane...", ID_APP_ABOUT);
    for (QMenu* menu : {file, database, network, view, help}) menu->setToolTipsVisible(true);
}

void COrvaneDlg::BuildControls() {
    // A child of the window at once, so that Control finds what is placed on it.
    m_pClient = new QWidget(this);
    m_pClient->resize(kClientWidth, kClientHeight);
    auto place = [this](QWidget* widget, int id) {
        SetControlId(widget, id);
        return widget;
    };
    auto group = [&](int id, const char* title) {
        return place(new QGroupBox(title, m_pClient), id);
    };

    // Hosts.
    group(IDC_HOSTS_GROUP, "Hosts");
    m_pDisplayValue = new QComboBox(m_pClient);
    // "CPU - Load", ..., "Net - Link", in value order.
    for (const ValueFact& fact : ValueFacts()) {
        m_pDisplayValue->addItem(QString("%1 - %2").arg(KindName(KindOf(fact.value)), fact.label));
    }
    place(m_pDisplayValue, IDC_DISPLAY_VALUE);
    m_pHostList = new CMyListCtrl(m_pClient);
    place(m_pHostList, IDC_HOST_LIST);
    m_pAdd = new QPushButton("Add...", m_pClient);
    m_pEdit = new QPushButton("Edit...", m_pClient);
    m_pRemove = new QPushButton("Remove...", m_pClient);
    place(m_pAdd, IDC_ADD);
    place(m_pEdit, IDC_EDIT);
    place(m_pRemove, IDC_REMOVE);

    // The selected host's panels and processes.
    m_pPanels = new CHostPanels(m_pClient);
    m_pProcesses = new CProcessListPanel(m_pClient);
    PlaceForFont();

    // Group boxes stay behind the controls placed on them.
    for (QGroupBox* box : m_pClient->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        box->lower();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_pMenuBar);
    // The panels keep their laid-out size and scroll when the window is shorter, so a small
    // screen still holds the window with its history; a taller window gives the rest to the
    // history.
    m_pClient->setMinimumSize(m_clientSize);
    m_pClientArea = new QScrollArea;
    m_pClientArea->setFrameShape(QFrame::NoFrame);
    m_pClientArea->setWidgetResizable(true);
    m_pClientArea->setWidget(m_pClient);
    m_pClientArea->setMinimumHeight(std::min(m_clientSize.height(), kLeastClientHeight));
    // Never sideways: the window is as wide as the client and a scroll bar beside it.
    m_pClientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pHistory = new CHistoryPanel;
    m_pHistory->hide();
    m_pSplitter = new QSplitter(Qt::Vertical, this);
    m_pSplitter->setChildrenCollapsible(false);
    m_pSplitter->addWidget(m_pClientArea);
    m_pSplitter->addWidget(m_pHistory);
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    layout->addWidget(m_pSplitter);
    UpdateClientAreaWidth();
    resize(m_pClientArea->minimumWidth(), m_clientSize.height() + m_pMenuBar->sizeHint().height());
}

void COrvaneDlg::PlaceForFont() {
    // As designed at the design font; a larger font widens the panels' column and moves the
    // processes right, lengthens all three columns, and makes the buttons taller.
    const QSize panels = m_pPanels->minimumSizeHint().expandedTo(CHostPanels::kDesignRect.size());
    const QSize processes =
        m_pProcesses->minimumSizeHint().expandedTo(CProcessListPanel::kDesignRect.size());
    const int wider = panels.width() - CHostPanels::kDesignRect.width();
    const int taller = std::max(panels.height() - CHostPanels::kDesignRect.height(),
                                processes.height() - CProcessListPanel::kDesignRect.height());
    const int comboHeight = std::max(26, m_pDisplayValue->sizeHint().height());
    const int buttonHeight = std::max(28, m_pRemove->sizeHint().height());
    const int bottom = 530 + taller;  // of the buttons and the panels
    const auto design = [this](QWidget* widget, QRect r) {
        widget->setGeometry(r);
        m_designRects[widget] = r;
    };
    const QRect p = CProcessListPanel::kDesignRect;
    // A font large enough to push the window past a 1280-pixel screen (or the narrower screen
    // it is on) narrows the host column.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int natural = kClientWidth + wider + processes.width() - p.width() + bar;
    int room = kLeastWidthScreen;
    if (const QScreen* on = screen()) room = std::min(room, on->availableGeometry().width());
    const int narrower =
        std::clamp(natural - (room - kFrameAllowance), 0, kHostsColumnWidth - kHostsColumnLeast);
    m_hostsNarrower = narrower;
    const int hosts = kHostsColumnWidth - narrower;
    const int hostsBottom = bottom - buttonHeight - 8;
    design(Control(IDC_HOSTS_GROUP), QRect(7, 4, hosts, hostsBottom - 4));
    design(m_pDisplayValue, QRect(17, 24, hosts - 20, comboHeight));
    const int listTop = 24 + comboHeight + 6;
    design(m_pHostList, QRect(17, listTop, hosts - 20, hostsBottom - 10 - listTop));
    // Three buttons under the column, 7 pixels apart (92 wide as designed).
    const int buttonWidth = (hosts - 14) / 3;
    design(m_pAdd, QRect(7, bottom - buttonHeight, buttonWidth, buttonHeight));
    design(m_pEdit, QRect(7 + (buttonWidth + 7), bottom - buttonHeight, buttonWidth, buttonHeight));
    design(m_pRemove,
           QRect(7 + 2 * (buttonWidth + 7), bottom - buttonHeight, buttonWidth, buttonHeight));
    design(m_pPanels, QRect(CHostPanels::kDesignRect.x() - narrower, CHostPanels::kDesignRect.y(),
                            panels.width(), bottom - 4));
    design(m_pProcesses, QRect(p.x() + wider - narrower, p.y(), processes.width(), bottom - 4));
    m_processesWidth = kProcessesPanelWidth + processes.width() - p.width();
    m_clientSize =
        QSize(kClientWidth + wider + processes.width() - p.width() - narrower, bottom + 30);
    m_fontGrowth = m_clientSize - QSize(kClientWidth, kClientHeight);
    m_pClient->resize(m_clientSize);
}

void COrvaneDlg::InstallResizeRules() {
    // Shares of the client's growth; the two panels share theirs out among their controls.
    struct Rule {
        std::vector<QWidget*> widgets;
        std::array<int, 4> withPanel, withoutPanel;
    };
    auto controls = [this](std::initializer_list<int> ids) {
        std::vector<QWidget*> widgets;
        for (int id : ids) widgets.push_back(Control(id));
        return widgets;
    };
    const std::vector<Rule> rules = {
        {controls({IDC_HOSTS_GROUP, IDC_HOST_LIST}), {0, 0, 40, 100}, {0, 0, 50, 100}},
        {controls({IDC_DISPLAY_VALUE}), {0, 0, 40, 0}, {0, 0, 50, 0}},
        {controls({IDC_ADD, IDC_EDIT, IDC_REMOVE}), {0, 100, 0, 0}, {0, 100, 0, 0}},
        {{m_pPanels}, {40, 0, 30, 0}, {50, 0, 50, 0}},
        {{m_pProcesses}, {70, 0, 30, 100}, {70, 0, 30, 100}},
    };
    // Without the processes panel the rules start from a narrower window.
    const int referenceWidth =
        m_bProcessesPanel ? m_clientSize.width() : m_clientSize.width() - m_processesWidth;
    m_pClient->setMinimumWidth(referenceWidth);
    if (m_pClientArea) UpdateClientAreaWidth();
    const int dx = m_pClient->width() - referenceWidth;
    const int dy = m_pClient->height() - m_clientSize.height();
    m_layout.RemoveAll();
    for (const Rule& rule : rules) {
        const auto& s = m_bProcessesPanel ? rule.withPanel : rule.withoutPanel;
        for (QWidget* widget : rule.widgets) {
            // Laid out afresh from the design, then kept up by the engine.
            const QRect r = m_designRects.at(widget);
            widget->setGeometry(r.x() + dx * s[0] / 100, r.y() + dy * s[1] / 100,
                                std::max(0, r.width() + dx * s[2] / 100),
                                std::max(0, r.height() + dy * s[3] / 100));
            m_layout.AddControl(widget, s[0], s[1], s[2], s[3]);
        }
    }
}

void COrvaneDlg::UpdateClientAreaWidth() {
    const int bar = m_pClientArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_pClientArea->setMinimumWidth(m_pClient->minimumWidth() + bar);
}
