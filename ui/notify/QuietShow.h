#pragma once

class QWidget;

// Shows a window that comes up by itself (a notice, a late failure report) without taking
// the activation and keyboard focus from the window the user is working in. The window asks
// not to be activated; where the platform or window manager activates it all the same, the
// window that was active gets the activation, with its focus widget, back at once. A click on
// the window later activates it as usual.
void ShowWithoutActivating(QWidget* window);
