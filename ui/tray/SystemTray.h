#pragma once

#include "ui/framework/CommandIds.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

// The tray menu's command that closes every open "Resource Triggered" notice.
inline constexpr int ID_CLOSE_NOTICES = 32830;

class QAction;
class QMenu;
class QWidget;

// The program's icon in the desktop's notification area, with its pop-up menu (menu 130),
// balloons and the flash animation. Runs on the user-interface thread only.
//
// Without a tray host Create returns false, and until a later Create succeeds every other
// call returns false (or nothing) and changes nothing; the program runs on without it. Once
// created, the icon comes back by itself when the tray host is restarted.
//
// Menu choices and double clicks arrive as commandTriggered with the command number; the
// receiver decides what the command does and keeps the items' enabled state.
class CSystemTray : public QObject {
    Q_OBJECT
public:
    explicit CSystemTray(QObject* parent = nullptr);
    ~CSystemTray() override;

    // Shows the icon with the tip (cut to 127 characters). False when no tray host is present.
    bool Create(const QString& tip, const QIcon& icon);
    // Created, and a tray host is present now.
    bool IsAvailable() const;

    bool SetTooltipText(const QString& text);
    // iconFlags: 1 information, 2 warning, 3 error, anything else none. The text is cut to 255
    // characters, the title to 63. False when the icon is not in a tray.
    bool ShowBalloon(const QString& text, const QString& title, int iconFlags, int seconds);

    // While the icon flashes, the new icon is the one put back when the flash ends.
    bool SetIcon(const QIcon& icon);
    // The icon shown now (a frame while the icon flashes); null before Create.
    QIcon GetIcon() const;

    // The frames of the flash animation.
    bool SetIconList(std::vector<QIcon> icons);
    // Shows the first frame, then the next one every stepMs, wrapping around, until
    // durationSeconds have passed (0: until StopAnimation). A flash that is already running
    // starts again from the first frame with the full duration. False without frames.
    bool Animate(int stepMs, int durationSeconds);
    // Puts back the icon that was shown before the flash.
    void StopAnimation();
    bool IsAnimating() const { return m_animTimer.isActive(); }

    // Shows the item in bold and makes a double click on the icon run it. False for a command
    // the menu does not have.
    bool SetMenuDefaultItem(int commandId);
    int MenuDefaultItem() const { return m_defaultCommand; }

    // Takes the icon out of the tray until AddIcon; a tray host's return does not bring it back.
    void RemoveIcon();
    // Puts the icon into the tray again. False when no tray host is present now; the icon then
    // appears when one comes.
    bool AddIcon();

    // The menu item of a command (nullptr for an unknown one), to enable, disable or explain it.
    QAction* Action(int commandId) const;
    QMenu* Menu() const { return m_menu.get(); }

    // Hides the window, so it leaves the task bar; RestoreFromTray shows, raises and
    // activates it again, un-minimised.
    static void MinimiseToTray(QWidget* w);
    static void RestoreFromTray(QWidget* w);

signals:
    void commandTriggered(int commandId);
    // Before the menu pops up: the moment to bring the items' enabled state up to date.
    void menuAboutToShow();
    // A flash frame was shown (its index in the icon list).
    void frameShown(int index);

private:
    void BuildMenu();
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    void OnAnimationStep();
    void ShowFrame(int index);
    void CheckTrayHost();

    QSystemTrayIcon* m_icon = nullptr;  // null until Create succeeds
    std::unique_ptr<QMenu> m_menu;
    std::map<int, QAction*> m_actions;
    int m_defaultCommand = 0;
    bool m_removed = false;  // RemoveIcon was called and no AddIcon since

    std::vector<QIcon> m_frames;
    int m_frameIndex = 0;
    int m_durationSeconds = 0;
    QIcon m_iconBefore;  // put back when the flash ends
    QElapsedTimer m_animStart;
    QTimer m_animTimer;

    QTimer m_hostTimer;  // looks for the tray host coming back
    bool m_hostPresent = false;
    bool m_hostReturned = false;  // the last poll found the host back
};
