#include "ui/notify/QuietShow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// How long after showing an activation counts as the platform's, not the user's.
constexpr int kGraceMs = 1000;

// Gives the activation back when the shown window gets it during the grace time.
class ActivationGuard : public QObject {
public:
    ActivationGuard(QWidget* window, QWidget* active, QWidget* focus)
        : QObject(window), m_window(window), m_active(active), m_focus(focus) {
        window->installEventFilter(this);
        QTimer::singleShot(kGraceMs, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::WindowActivate && m_active &&
            m_active->isVisible()) {
            QPointer<QWidget> active = m_active;
            QPointer<QWidget> focus = m_focus;
            // After the activation has been handled, so that it is not undone again.
            QTimer::singleShot(0, active, [active, focus] {
                active->activateWindow();
                if (focus && focus->window() == active)
                    focus->setFocus(Qt::ActiveWindowFocusReason);
            });
            m_window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
    QPointer<QWidget> m_active;
    QPointer<QWidget> m_focus;
};

}  // namespace

void ShowWithoutActivating(QWidget* window) {
    if (!window) return;
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QWidget* active = QApplication::activeWindow();
    if (active && active != window)
        new ActivationGuard(window, active, QApplication::focusWidget());
    window->show();
    window->raise();
}
