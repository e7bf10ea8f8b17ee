// The main window's controls, menus and resize rules.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "engine/ProcessColumns.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/CommandIds.h"
#include "ui/icons/Icons.h"
#include "ui/main/HistoryPanel.h"
#include "ui/main/OrvaneDlg.h"

namespace {

// The client area as designed, below the menu bar.
constexpr int kClientWidth = 861;
constexpr int kClientHeight = 560;

const char* const kDisplayValues[] = {"CPU - Load",    "CPU - Processes",  "CPU - Threads",
                                      "Disk - Read",   "Disk - Write",     "Disk - Free",
                                      "Memory - Used", "Memory - Pages/s", "Memory - Pagefile",
                                      "Net - Receive", "Net - Send",       "Net - Link"};

const QString kNotYet = "Not available yet";

// One value panel: group, icon, three labels and three values.
struct Panel {
    int group, icon;
    const char* title;
    PanelGroup image;
    int x, y;
    struct Row {
        int labelId;
        const char* label;
        int valueId;
        ResourceValue value;
    } rows[3];
    int combo;  // instance combo: 0 none, 1 CPU, 2 disk, 3 net
};

const Panel kPanels[] = {
    {1131,
     1181,
     "Memory",
     PanelGroup::Memory,
     303,
     150,
     {{1134, "Used", 1031, MEMUSED},
      {1137, "Pages/s", 1034, MEMPAGES},
      {1138, "Pagefile", 1037, MEMPAGEFILE}},
     0},
    {1140,
     1182,
     "CPU",
     PanelGroup::Cpu,
     465,
     150,
     {{1142, "Load", 1055, CPULOAD},
      {1143, "Processes", 1057, CPUPROCESSES},
      {1144, "Threads", 1060, CPUTHREADS}},
     1},
    {1145,
     1183,
     "Disk",
     PanelGroup::Disk,
     303,
     256,
     {{1146, "Read", 1061, DISKREAD},
      {1147, "Write", 1062, DISKWRITE},
      {1148, "Free", 1115, DISKFREE}},
     2},
    {1150,
     1184,
     "Net",
     PanelGroup::Net,
     465,
     256,
     {{1152, "Receive", 1065, NETRECEIVE},
      {1154, "Send", 1077, NETSEND},
      {1156, "Link", 1220, NETLINK}},
     3},
};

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
    add(file, "&Settings...", ID_SETTINGS);
    file->addSeparator();
    add(file, "E&xit", ID_APP_EXIT, QKeySequence("Ctrl+Q"));
    QMenu* database = m_pMenuBar->addMenu("&Database");
    add(database, "&Application Log...", ID_APPLICATION_LOG, QKeySequence("Ctrl+A"));
    add(database, "&Report Log...", ID_REPORT_LOG, QKeySequence("Ctrl+R"));
    QMenu* network = m_pMenuBar->addMenu("&Network");
    add(network, "&Find Computers...", ID_FIND_COMPUTERS);
    // Traces the single selected host, as the host list's menu does.
    QAction* traceRoute = add(network, "Trace Route...", ID_TRACE_ROUTE);
    connect(network, &QMenu::aboutToShow, this, [this, traceRoute] {
        const bool one = m_session.GetHost(m_nSelectedHost) != nullptr;
        traceRoute->setEnabled(one);
        traceRoute->setToolTip(one ? QString() : "Select one host in the host list first.");
    });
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
    m_pClient = new QWidget(this);
    m_pClient->resize(kClientWidth, kClientHeight);
    auto place = [this](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x, y, w, h);
        if (id) {
            SetControlId(widget, id);
            m_controls[id] = widget;
            m_designRects[id] = QRect(x, y, w, h);
        }
        return widget;
    };
    auto group = [&](int id, const char* title, int x, int y, int w, int h) {
        return place(new QGroupBox(title, m_pClient), id, x, y, w, h);
    };
    auto label = [&](int id, const QString& text, int x, int y, int w,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        // Values that do not fit end in "…" and show whole in their tool tip.
        auto* l = new CElidedLabel(m_pClient);
        l->SetText(text);
        l->setAlignment(align);
        return static_cast<CElidedLabel*>(place(l, id, x, y, w, 20));
    };

    // Hosts.
    group(IDC_HOSTS_GROUP, "Hosts", 7, 4, 290, 490);
    m_pDisplayValue = new QComboBox(m_pClient);
    for (const char* text : kDisplayValues) m_pDisplayValue->addItem(text);
    place(m_pDisplayValue, IDC_DISPLAY_VALUE, 17, 24, 270, 26);
    m_pHostList = new CMyListCtrl(m_pClient);
    place(m_pHostList, IDC_HOST_LIST, 17, 56, 270, 428);
    m_pAdd = new QPushButton("Add...", m_pClient);
    m_pEdit = new QPushButton("Edit...", m_pClient);
    m_pRemove = new QPushButton("Remove...", m_pClient);
    place(m_pAdd, IDC_ADD, 7, 502, 92, 28);
    place(m_pEdit, IDC_EDIT, 106, 502, 92, 28);
    place(m_pRemove, IDC_REMOVE, 205, 502, 92, 28);

    // Instance choice and averages.
    group(IDC_DISPLAY_GROUP, "Display", 303, 4, 318, 112);
    const char* names[] = {"CPU", "Disk", "Net"};
    const int labelIds[] = {1119, 1120, 1121};
    const int comboIds[] = {IDC_CPU_INSTANCE, IDC_DISK_INSTANCE, IDC_NET_INSTANCE};
    for (int i = 0; i < 3; ++i) {
        label(labelIds[i], names[i], 313, 26 + 30 * i, 40);
        m_instanceCombos[std::size_t(i)] = new QComboBox(m_pClient);
        place(m_instanceCombos[std::size_t(i)], comboIds[i], 356, 24 + 30 * i, 257, 26);
    }
    m_pAverage = new CElidedCheckBox("Average values", m_pClient);
    place(m_pAverage, IDC_AVERAGE, 305, 120, 240, 24);
    m_pReset = new QPushButton("Reset...", m_pClient);
    place(m_pReset, IDC_RESET, 549, 119, 72, 26);

    // The four value panels.
    for (const Panel& p : kPanels) {
        group(p.group, p.title, p.x, p.y, 156, 100);
        auto* icon = new QLabel(m_pClient);
        icon->setPixmap(GroupIcon(p.image).pixmap(16, 16));
        place(icon, p.icon, p.x + 134, p.y + 2, 16, 16);
        for (int r = 0; r < 3; ++r) {
            const Panel::Row& row = p.rows[r];
            label(row.labelId, row.label, p.x + 8, p.y + 22 + 24 * r, 62);
            label(row.valueId, "", p.x + 48, p.y + 22 + 24 * r, 102,
                  Qt::AlignRight | Qt::AlignVCenter);
            m_valueLabels.push_back({row.valueId, row.value, p.combo});
        }
    }

    // Session and system texts.
    group(1158, "Session", 303, 360, 318, 62);
    // Captions as narrow as the longest one, so the dates and the kernel version fit whole.
    label(1160, "Boottime", 311, 378, 60);
    label(1026, "", 373, 378, 245);
    label(1163, "Uptime", 311, 398, 60);
    label(1359, "", 373, 398, 245);
    // The machine's own facts: distribution, kernel, installation and firmware dates.
    group(1166, "System", 303, 426, 318, 104);
    const char* systemLabels[] = {"Name", "Version", "Installed", "BIOS"};
    const int systemLabelIds[] = {1168, 1170, 1172, 1174};
    const int systemIds[] = {1351, 1357, 1353, 1355};
    for (int i = 0; i < 4; ++i) {
        label(systemLabelIds[i], systemLabels[i], 311, 444 + 20 * i, 60);
        CElidedLabel* text = label(systemIds[i], "", 373, 444 + 20 * i, 245);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    // Processes.
    group(IDC_PROCESS_GROUP, "Processes", 627, 4, 227, 526);
    label(IDC_PROCESS_LABEL, "Display", 637, 26, 50);
    m_pProcessColumn = new QComboBox(m_pClient);
    for (const ProcessColumn& column : kProcessColumns) m_pProcessColumn->addItem(column.name);
    place(m_pProcessColumn, IDC_PROCESS_COLUMN, 690, 24, 156, 26);
    m_pProcessList = new CMyListCtrl(m_pClient);
    place(m_pProcessList, IDC_PROCESS_LIST, 635, 56, 211, 466);

    // Group boxes stay behind the controls placed on them.
    for (QGroupBox* box : m_pClient->findChildren<QGroupBox*>()) box->lower();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_pMenuBar);
    // The panels keep their designed height; a taller window gives the rest to the history.
    m_pClient->setMinimumHeight(kClientHeight);
    m_pHistory = new CHistoryPanel;
    m_pHistory->hide();
    m_pSplitter = new QSplitter(Qt::Vertical, this);
    m_pSplitter->setChildrenCollapsible(false);
    m_pSplitter->addWidget(m_pClient);
    m_pSplitter->addWidget(m_pHistory);
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    layout->addWidget(m_pSplitter);
    resize(kClientWidth, kClientHeight + m_pMenuBar->sizeHint().height());
}

void COrvaneDlg::InstallResizeRules() {
    struct Rule {
        std::vector<int> ids;
        std::array<int, 4> withPanel, withoutPanel;
    };
    static const std::vector<Rule> kRules = {
        {{1178, 1002}, {0, 0, 40, 100}, {0, 0, 50, 100}},
        {{1128}, {0, 0, 40, 0}, {0, 0, 50, 0}},
        {{1005, 1018, 1023}, {0, 100, 0, 0}, {0, 100, 0, 0}},
        {{1122, 1102, 1117, 1113, 1158, 1026, 1359, 1166, 1351, 1357, 1353, 1355},
         {40, 0, 30, 0},
         {50, 0, 50, 0}},
        {{1119, 1120, 1121, 1118, 1160, 1163, 1168, 1170, 1172, 1174},
         {40, 0, 0, 0},
         {50, 0, 0, 0}},
        {{1090}, {70, 0, 0, 0}, {100, 0, 0, 0}},
        {{1131, 1031, 1034, 1037, 1145, 1061, 1062, 1115}, {40, 0, 15, 0}, {50, 0, 25, 0}},
        {{1181, 1134, 1137, 1138, 1183, 1146, 1147, 1148}, {40, 0, 0, 0}, {50, 0, 0, 0}},
        {{1140, 1055, 1057, 1060, 1150, 1065, 1077, 1220}, {55, 0, 15, 0}, {75, 0, 25, 0}},
        {{1182, 1142, 1143, 1144, 1184, 1152, 1154, 1156}, {55, 0, 0, 0}, {75, 0, 0, 0}},
        {{1176, 1106}, {70, 0, 30, 100}, {70, 0, 30, 100}},
        {{1177}, {70, 0, 0, 0}, {70, 0, 0, 0}},
        {{1124}, {70, 0, 30, 0}, {70, 0, 30, 0}},
    };
    // Without the processes panel the rules start from a narrower window.
    const int referenceWidth = m_bProcessesPanel ? kClientWidth : kClientWidth - (869 - 671);
    const int dx = m_pClient->width() - referenceWidth;
    const int dy = m_pClient->height() - kClientHeight;
    m_layout.RemoveAll();
    for (const Rule& rule : kRules) {
        const auto& s = m_bProcessesPanel ? rule.withPanel : rule.withoutPanel;
        for (int id : rule.ids) {
            auto control = m_controls.find(id);
            auto design = m_designRects.find(id);
            if (control == m_controls.end() || design == m_designRects.end()) continue;
            // Laid out afresh from the design, then kept up by the engine.
            QRect r = design->second;
            control->second->setGeometry(r.x() + dx * s[0] / 100, r.y() + dy * s[1] / 100,
                                         std::max(0, r.width() + dx * s[2] / 100),
                                         std::max(0, r.height() + dy * s[3] / 100));
            m_layout.AddControl(control->second, s[0], s[1], s[2], s[3]);
        }
    }
}
