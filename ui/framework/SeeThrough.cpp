/*
 * Fades a window while a title-bar drag is under way. The filter takes spontaneous moves of the
 * window that happen with the pointer on its frame but outside its client area, and passes each
 * one to DragMoved. The first such move starts a fade out. Every move restarts a single-shot timer
 * of 250 ms, and when it fires DragEnded fades back in. The fade timer calls Step every pauseMs
 * milliseconds, and Step moves the level by FadeStep and sets the opacity to level / 255 until the
 * target level is reached.
 */
#include "ui/framework/SeeThrough.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "config/Settings.h"

namespace {

// A window manager sends moves at least this often while the pointer drags a window.
constexpr int kDragPauseMs = 250;

}  // namespace

// Example with low 128 and high 255: the step is 12.7, so fading out from 255 gives 242, then 229,
// and stops at 128. If low equals high the step is 0, and Step stops the fade at once.
int FadeStep(int level, bool out, int low, int high) {
    const double step = (high - low) * 0.1;
    const int next = static_cast<int>(std::lround(out ? level - step : level + step));
    return out ? std::max(next, low) : std::min(next, high);
}

// The window is the QObject parent, so the effect is deleted with the window. Both levels are
// clamped to 0..255, and the interval is at least 1 ms.
CSeeThrough::CSeeThrough(QWidget* window, int low, int high, int pauseMs)
    : QObject(window),
      m_window(window),
      m_nLow(std::clamp(low, 0, 255)),
      m_nHigh(std::clamp(high, 0, 255)),
      m_nLevel(m_nHigh) {
    m_fade.setInterval(std::max(pauseMs, 1));
    connect(&m_fade, &QTimer::timeout, this, [this] { Step(); });
    m_dragEnd.setSingleShot(true);
    m_dragEnd.setInterval(kDragPauseMs);
    connect(&m_dragEnd, &QTimer::timeout, this, [this] { DragEnded(); });
    window->installEventFilter(this);
    ApplyLevel();
}

void CSeeThrough::AlphaInit(QWidget* window, int low, int high, int pauseMs) {
    // The Of check keeps a window from getting a second effect. The new object is owned by its
    // parent window.
    if (!window || !AppSettings().m_bWindowAlpha.load() || Of(window)) return;
    new CSeeThrough(window, low, high, pauseMs);
}

void CSeeThrough::AlphaOn(QWidget* window) {
    AlphaInit(window, 128, 255, 10);
}

void CSeeThrough::AlphaOff(QWidget* window) {
    if (CSeeThrough* effect = Of(window)) {
        window->removeEventFilter(effect);
        delete effect;
        window->setWindowOpacity(1.0);
    }
}

// Only direct children are searched, which is where the constructor puts the effect.
CSeeThrough* CSeeThrough::Of(const QWidget* window) {
    return window ? window->findChild<CSeeThrough*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void CSeeThrough::DragMoved() {
    if (!m_bDragging) {
        m_bDragging = true;
        StartFade(true);
    }
    m_dragEnd.start();
}

void CSeeThrough::DragEnded() {
    m_dragEnd.stop();
    m_bDragging = false;
    if (m_nLevel < m_nHigh) StartFade(false);
}

bool CSeeThrough::Step() {
    if (!m_fade.isActive()) return false;
    const int target = m_bFadingOut ? m_nLow : m_nHigh;
    if (m_nLevel != target) {
        m_nLevel = FadeStep(m_nLevel, m_bFadingOut, m_nLow, m_nHigh);
        ApplyLevel();
    }
    if (m_nLevel == target) m_fade.stop();
    return true;
}

bool CSeeThrough::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::Move || !event->spontaneous()) {
        return false;
    }
    if (!AppSettings().m_bWindowAlpha.load() || !m_window->isVisible()) return false;
    // The window manager moves the window while the pointer holds its title bar, which lies
    // on the frame outside the window's own area.
    const QPoint pointer = QCursor::pos();
    if (m_window->frameGeometry().contains(pointer) && !m_window->geometry().contains(pointer)) {
        DragMoved();
    }
    return false;
}

void CSeeThrough::StartFade(bool out) {
    // A new fade takes over from wherever the opposite one stopped.
    m_bFadingOut = out;
    // QTimer::start also restarts a fade that is already running, and the level goes on from its
    // current value.
    m_fade.start();
}

void CSeeThrough::ApplyLevel() {
    if (m_window) m_window->setWindowOpacity(m_nLevel / 255.0);
}
