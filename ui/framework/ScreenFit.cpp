#include "ui/framework/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {

qint64 Overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The frame's margins around the client area. Before the window manager framed the window
// they are unknown: a title bar as high as the style's and a border of a few pixels, so the
// real frame should fit too.
QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (window->isVisible() && frame != client) {
        return {client.left() - frame.left(), client.top() - frame.top(),
                frame.right() - client.right(), frame.bottom() - client.bottom()};
    }
    constexpr int kBorder = 4;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {kBorder, title + kBorder, kBorder, kBorder};
}

}  // namespace

ScreenFit FitOntoScreen(const QRect& frame, const QList<QRect>& availableAreas) {
    if (availableAreas.isEmpty()) return {frame, false};
    QRect area = availableAreas.first();
    qint64 best = 0;
    for (const QRect& candidate : availableAreas) {
        const qint64 overlap = Overlap(frame, candidate);
        if (overlap > best) {
            best = overlap;
            area = candidate;
        }
    }
    if (frame.width() > area.width() || frame.height() > area.height()) return {area, true};
    QRect placed = frame;
    placed.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    placed.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    return {placed, false};
}

QSize RoomOnScreen(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().marginsRemoved(FrameMargins(window)).size();
}

void FitWindowOntoScreen(QWidget* window) {
    if (!window) return;
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        areas.removeOne(primary->availableGeometry());
        areas.prepend(primary->availableGeometry());
    }
    const QMargins margins = FrameMargins(window);
    // pos() is the frame's top-left, framed or not.
    const QRect frame(window->pos(), window->size().grownBy(margins));
    const ScreenFit fit = FitOntoScreen(frame, areas);
    if (fit.maximise && window->minimumSize() != window->maximumSize()) {
        // Restored to normal later, it still fits.
        const QSize room = fit.frame.marginsRemoved(margins).size();
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
        window->move(fit.frame.topLeft());
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    // A window of fixed size larger than the screen shows its title bar and top-left part.
    window->move(fit.frame.topLeft());
}
