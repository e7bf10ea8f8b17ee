#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// The next level of a fade between low and high: a tenth of (high - low) per step, rounded,
// never past the end. A fade ends when the level reaches low (fading out) or high (in).
int FadeStep(int level, bool out, int low, int high);

// The see-through effect: while the user drags a window by its title bar, the window fades to
// the low opacity level, and back to the high one when the drag ends. The setting
// "WindowAlpha" is read on every event, so switching it off stops the effect at once on all
// windows. The window manager moves the window, so a drag is recognised by spontaneous moves
// with the pointer on the window's frame; it ends when the moves stop. User-interface thread
// only; the object is a child of its window.
class CSeeThrough : public QObject {
    Q_OBJECT

public:
    // Gives the window the effect when "WindowAlpha" is on; nothing otherwise. The window
    // starts fully opaque (level high).
    static void AlphaInit(QWidget* window, int low, int high, int pauseMs);
    // After the settings changed: gives the window the effect unless it has it already.
    static void AlphaOn(QWidget* window);
    // Takes the effect away and makes the window opaque.
    static void AlphaOff(QWidget* window);
    static CSeeThrough* Of(const QWidget* window);

    // A drag started or went on: fade out (once) and wait for the moves to stop.
    void DragMoved();
    // The drag ended: fade in when the window is not opaque.
    void DragEnded();
    // One step of the running fade; false when no fade runs.
    bool Step();
    int Level() const { return m_nLevel; }
    bool IsFading() const { return m_fade.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSeeThrough(QWidget* window, int low, int high, int pauseMs);
    void StartFade(bool out);
    void ApplyLevel();

    QPointer<QWidget> m_window;
    int m_nLow;
    int m_nHigh;
    int m_nLevel;
    bool m_bFadingOut = false;
    bool m_bDragging = false;
    QTimer m_fade;
    QTimer m_dragEnd;
};
