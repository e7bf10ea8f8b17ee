#pragma once

#include <QList>
#include <QRect>

class QWidget;

// Where a window goes so that all of it can be reached: its frame (title bar included) inside
// the available area (without panels) of a connected screen.
struct ScreenFit {
    QRect frame;
    bool maximise = false;  // the frame is larger than the screen: open maximised
};

// The screen is the one holding most of the frame, or the first (primary) one when the frame
// is on none (a screen removed since, a position far off). A frame that fits is moved the least
// distance that brings it fully onto that screen; a larger one is cut to the screen and maximised.
// No screens: the frame unchanged.
ScreenFit FitOntoScreen(const QRect& frame, const QList<QRect>& availableAreas);

// The largest client size with which the window and its frame fit its screen's available area.
QSize RoomOnScreen(const QWidget* window);

// Moves a top-level window that is about to show (or shown) fully onto a connected screen,
// and maximises it when its frame is larger than that screen.
void FitWindowOntoScreen(QWidget* window);
