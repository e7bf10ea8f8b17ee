#pragma once

#include <QPointer>
#include <QSize>
#include <memory>
#include <vector>

class QObject;
class QSizeGrip;
class QWidget;

// One coordinate of a managed control when its window's size changed by `change` pixels: the
// coordinate moves by change * share / parts, and `remainder` keeps the parts that did not
// make a whole pixel, so many small steps add up to exactly the share of their sum. An extent
// (width, height) never goes below 0; the missing pixels stay in the remainder, so growing the
// window again restores the extent exactly. Returns the new coordinate.
int ApplyShare(int value, int change, int share, int parts, bool extent, int& remainder);

// Moves and grows the controls of a window in proportion to the change of the window's size.
// Controls are placed with absolute geometry by their window; each gets four shares (in parts
// of m_nParts) of the change: left, top, width, height. While switched off the window keeps a
// fixed size (a window without a sizing border; change its size with setFixedSize); switched
// on, the user may resize it within the tracking sizes and a size grip shows at the bottom
// right when asked for. User-interface thread only; the window and the controls are not owned.
class CResizeCtrl {
public:
    CResizeCtrl();
    ~CResizeCtrl();
    CResizeCtrl(const CResizeCtrl&) = delete;
    CResizeCtrl& operator=(const CResizeCtrl&) = delete;

    // False when already attached, for a null window or for parts below 1.
    bool Attach(QWidget* window, bool enable, int parts = 100);
    // False when the state does not change.
    bool Enable(bool on);
    bool IsEnabled() const { return m_bEnabled; }
    void ShowGripper(bool on);
    // (0, 0) stands for the window's current size.
    void SetMinTrackSize(int width, int height);
    void SetMaxTrackSize(int width, int height);
    // False for a null control, a share outside 0..parts, or left + width or top + height
    // above parts.
    bool AddControl(QWidget* control, int leftShare, int topShare, int widthShare, int heightShare);
    // Removes the first entry of the control; false when there is none.
    bool RemoveControl(QWidget* control);
    void RemoveAll();
    // Lays the controls out for the window's current size; runs by itself on every resize of
    // the window while switched on.
    void Relayout();

    QWidget* Gripper() const;

private:
    struct Entry {
        QPointer<QWidget> control;
        int remainder[4] = {0, 0, 0, 0};  // left, top, width, height
        int share[4] = {0, 0, 0, 0};
    };

    void LockSize();
    void ApplyTrackSizes();
    void PlaceGripper();

    QPointer<QWidget> m_window;
    int m_nParts = 100;
    bool m_bEnabled = false;
    bool m_bGripper = false;
    bool m_bInSize = false;
    QSize m_lastSize;          // the window's size at the last layout
    QSize m_minTrack{-1, -1};  // -1: not yet set
    QSize m_maxTrack{-1, -1};
    QSize m_ownMin, m_ownMax;  // the window's limits before it was attached
    QPointer<QSizeGrip> m_gripper;
    std::vector<Entry> m_controls;
    std::unique_ptr<QObject> m_filter;
};
