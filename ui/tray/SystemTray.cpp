#include "ui/tray/SystemTray.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QWidget>

namespace {

// The limits of the tray's tip and balloon texts.
constexpr int kTipChars = 127;
constexpr int kBalloonTextChars = 255;
constexpr int kBalloonTitleChars = 63;

// A restarted tray host is noticed within this time.
constexpr int kHostPollMs = 1000;

struct MenuItem {
    int command;  // 0: separator
    const char* text;
};

constexpr MenuItem kMenu130[] = {
    {ID_APP_ABOUT, "A&bout Orvane..."},
    {0, nullptr},
    {ID_MAXIMIZE, "&Maximize"},
    {ID_MINIMIZE, "M&inimize"},
    {ID_CLOSE_NOTICES, "Close All &Notices"},
    {0, nullptr},
    {ID_APPLICATION_LOG, "&Application Log..."},
    {ID_REPORT_LOG, "&Report Log..."},
    {0, nullptr},
    {ID_FIND_COMPUTERS, "&Find Computers..."},
    {0, nullptr},
    {ID_SETTINGS, "&Settings..."},
    {0, nullptr},
    {ID_APP_EXIT, "E&xit"},
};

QSystemTrayIcon::MessageIcon BalloonIcon(int iconFlags) {
    switch (iconFlags) {
        case 1:
            return QSystemTrayIcon::Information;
        case 2:
            return QSystemTrayIcon::Warning;
        case 3:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

void SetBold(QAction* action, bool bold) {
    QFont font = action->font();
    font.setBold(bold);
    action->setFont(font);
}

}  // namespace

CSystemTray::CSystemTray(QObject* parent) : QObject(parent) {
    BuildMenu();
    connect(&m_animTimer, &QTimer::timeout, this, &CSystemTray::OnAnimationStep);
    m_hostTimer.setInterval(kHostPollMs);
    connect(&m_hostTimer, &QTimer::timeout, this, &CSystemTray::CheckTrayHost);
}

CSystemTray::~CSystemTray() {
    // The icon leaves the tray before its menu goes.
    delete m_icon;
}

void CSystemTray::BuildMenu() {
    m_menu = std::make_unique<QMenu>();
    // Items that are not usable yet explain why in their tool tip.
    m_menu->setToolTipsVisible(true);
    for (const MenuItem& item : kMenu130) {
        if (item.command == 0) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(QString::fromUtf8(item.text));
        action->setData(item.command);
        const int command = item.command;
        connect(action, &QAction::triggered, this,
                [this, command] { emit commandTriggered(command); });
        m_actions[command] = action;
    }
    connect(m_menu.get(), &QMenu::aboutToShow, this, &CSystemTray::menuAboutToShow);
}

bool CSystemTray::Create(const QString& tip, const QIcon& icon) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(this);
        m_icon->setContextMenu(m_menu.get());
        connect(m_icon, &QSystemTrayIcon::activated, this, &CSystemTray::OnActivated);
    }
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip.left(kTipChars));
    m_icon->show();
    m_removed = false;
    m_hostPresent = true;
    m_hostReturned = false;
    m_hostTimer.start();
    return true;
}

bool CSystemTray::IsAvailable() const {
    return m_icon && QSystemTrayIcon::isSystemTrayAvailable();
}

bool CSystemTray::SetTooltipText(const QString& text) {
    if (!m_icon) return false;
    m_icon->setToolTip(text.left(kTipChars));
    return true;
}

bool CSystemTray::ShowBalloon(const QString& text, const QString& title, int iconFlags,
                              int seconds) {
    if (!m_icon || m_removed || !QSystemTrayIcon::isSystemTrayAvailable() ||
        !QSystemTrayIcon::supportsMessages())
        return false;
    m_icon->showMessage(title.left(kBalloonTitleChars), text.left(kBalloonTextChars),
                        BalloonIcon(iconFlags), seconds * 1000);
    return true;
}

bool CSystemTray::SetIcon(const QIcon& icon) {
    if (!m_icon) return false;
    if (IsAnimating())
        m_iconBefore = icon;
    else
        m_icon->setIcon(icon);
    return true;
}

QIcon CSystemTray::GetIcon() const {
    return m_icon ? m_icon->icon() : QIcon();
}

bool CSystemTray::SetIconList(std::vector<QIcon> icons) {
    if (!m_icon) return false;
    m_frames = std::move(icons);
    return true;
}

bool CSystemTray::Animate(int stepMs, int durationSeconds) {
    if (!m_icon || m_frames.empty() || stepMs <= 0) return false;
    // A flash that is running puts its icon back first, so the icon remembered is never a frame.
    StopAnimation();
    m_iconBefore = m_icon->icon();
    m_durationSeconds = durationSeconds;
    m_animStart.start();
    m_animTimer.start(stepMs);
    ShowFrame(0);
    return true;
}

void CSystemTray::StopAnimation() {
    if (!m_animTimer.isActive()) return;
    m_animTimer.stop();
    m_icon->setIcon(m_iconBefore);
    m_iconBefore = QIcon();
}

void CSystemTray::OnAnimationStep() {
    if (m_durationSeconds > 0 && m_animStart.elapsed() >= m_durationSeconds * qint64(1000)) {
        StopAnimation();
        return;
    }
    if (m_frames.empty()) return;
    ShowFrame((m_frameIndex + 1) % static_cast<int>(m_frames.size()));
}

void CSystemTray::ShowFrame(int index) {
    m_frameIndex = index;
    m_icon->setIcon(m_frames[index]);
    emit frameShown(index);
}

bool CSystemTray::SetMenuDefaultItem(int commandId) {
    if (!m_icon) return false;
    if (commandId == m_defaultCommand) return true;
    QAction* action = Action(commandId);
    if (!action) return false;
    if (QAction* previous = Action(m_defaultCommand)) SetBold(previous, false);
    SetBold(action, true);
    m_menu->setDefaultAction(action);
    m_defaultCommand = commandId;
    return true;
}

void CSystemTray::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    // The command goes out whatever its item's state: the receiver's rules decide, and a
    // double click must always be able to bring the window back.
    if (reason == QSystemTrayIcon::DoubleClick && m_defaultCommand != 0)
        emit commandTriggered(m_defaultCommand);
}

void CSystemTray::RemoveIcon() {
    if (!m_icon || m_removed) return;
    m_icon->hide();
    m_removed = true;
}

bool CSystemTray::AddIcon() {
    if (!m_icon) return false;
    if (!m_removed) m_icon->hide();
    m_icon->show();
    m_removed = false;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void CSystemTray::CheckTrayHost() {
    const bool present = QSystemTrayIcon::isSystemTrayAvailable();
    // A new tray host knows nothing of our icon. Qt docks it again by itself where it watches
    // the host; an icon still without a place one poll after the host came back is added again
    // here, with its current icon and tip.
    if (present && m_hostReturned && !m_removed && m_icon->geometry().isEmpty()) AddIcon();
    m_hostReturned = present && !m_hostPresent;
    m_hostPresent = present;
}

QAction* CSystemTray::Action(int commandId) const {
    auto it = m_actions.find(commandId);
    return it == m_actions.end() ? nullptr : it->second;
}

void CSystemTray::MinimiseToTray(QWidget* w) {
    if (w) w->hide();
}

void CSystemTray::RestoreFromTray(QWidget* w) {
    if (!w) return;
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}
