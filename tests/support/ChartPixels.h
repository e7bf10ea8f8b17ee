#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>

// Reading charts rendered to images: colours near a point, counts of a colour, and a mouse
// moved over a widget without a real pointer.

inline bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           60;
}

// Whether color is drawn within radius pixels of (x, y).
inline bool ColorNear(const QImage& image, double x, double y, QColor color, int radius = 2) {
    const int cx = static_cast<int>(std::lround(x));
    const int cy = static_cast<int>(std::lround(y));
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(cx + dx, cy + dy);
            if (image.rect().contains(p) && Near(image.pixelColor(p), color)) return true;
        }
    }
    return false;
}

inline int CountColor(const QImage& image, QColor color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += Near(image.pixelColor(x, y), color);
    }
    return count;
}

inline void MoveMouse(QWidget* widget, QPointF pos) {
    QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}
