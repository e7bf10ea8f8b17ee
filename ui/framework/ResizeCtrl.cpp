/*
 * Resizes the controls of one attached window in proportion to the window's own size changes.
 * Attach records the window and its own size limits and builds a resize filter. Enable installs
 * that filter, so every Resize event of the window runs Relayout, while switching off freezes the
 * window at its current size. Relayout takes the size change since the last layout and moves each
 * registered control through ApplyShare, once per coordinate, keeping a per-control remainder for
 * every coordinate. Attach must come first: until then Enable, Relayout and PlaceGripper do
 * nothing, and AddControl checks shares against the default of 100 parts.
 */
#include "ui/framework/ResizeCtrl.h"

#include <QEvent>
#include <QSizeGrip>
#include <QStyle>
#include <QWidget>

// Worked example, parts 100, share 50, remainder 0: a change of +1 gives amount 50, no pixel and
// remainder 50; a second +1 gives amount 100, one pixel and remainder 0. An extent of 10 shrunk by
// 30 with share 100 gives -20, so it is set to 0 and the remainder becomes -2000; growing by 30
// then gives amount 3000 - 2000 = 1000, and the extent is 10 again.
int ApplyShare(int value, int change, int share, int parts, bool extent, int& remainder) {
    // A share of 0 leaves both the value and the remainder untouched. The parts test keeps the
    // division below from dividing by zero.
    if (share <= 0 || parts <= 0) return value;
    const int amount = change * share + remainder;
    if (amount == 0) {
        remainder = 0;
        return value;
    }
    // Integer division truncates toward zero, and % takes the sign of amount. A shrink of -1 at
    // share 50 therefore gives 0 pixels and remainder -50, and the next -1 gives one pixel of
    // shrink.
    int result = value + amount / parts;
    remainder = amount % parts;
    // Only extents are clamped; a left or top may go below 0. After the clamp the remainder can
    // exceed parts in size, which is what lets later growth give back the lost pixels.
    if (extent && result < 0) {
        remainder += result * parts;
        result = 0;
    }
    return result;
}

namespace {

// Watches the attached window. Returning false lets every event, the resize included, still reach
// the window.
class ResizeFilter : public QObject {
public:
    explicit ResizeFilter(CResizeCtrl* owner) : m_owner(owner) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) m_owner->Relayout();
        return false;
    }

private:
    CResizeCtrl* m_owner;
};

}  // namespace

CResizeCtrl::CResizeCtrl() = default;

// The filter is detached before the unique_ptr deletes it. m_window is a QPointer, so a window
// that was already destroyed is skipped.
CResizeCtrl::~CResizeCtrl() {
    if (m_window && m_filter) m_window->removeEventFilter(m_filter.get());
}

// Attaching works only once, because nothing here clears m_window. The window's own limits are
// read before Enable or LockSize change them, so ApplyTrackSizes can fall back to them later.
bool CResizeCtrl::Attach(QWidget* window, bool enable, int parts) {
    if (m_window || !window || parts < 1) return false;
    m_window = window;
    m_nParts = parts;
    m_controls.clear();
    m_minTrack = m_maxTrack = QSize(-1, -1);
    m_ownMin = window->minimumSize();
    m_ownMax = window->maximumSize();
    m_filter = std::make_unique<ResizeFilter>(this);
    if (enable) {
        Enable(true);
    } else {
        LockSize();
    }
    return true;
}

// Switching on first stores the current size as the layout base, so the first Relayout sees only
// later changes. ApplyTrackSizes then replaces the fixed size that LockSize set.
bool CResizeCtrl::Enable(bool on) {
    if (!m_window || on == m_bEnabled) return false;
    m_bEnabled = on;
    if (on) {
        m_lastSize = m_window->size();
        ApplyTrackSizes();
        m_window->installEventFilter(m_filter.get());
    } else {
        m_window->removeEventFilter(m_filter.get());
        LockSize();
    }
    PlaceGripper();
    return true;
}

void CResizeCtrl::ShowGripper(bool on) {
    m_bGripper = on;
    PlaceGripper();
}

// Outside enabled mode the limit is only stored, and Enable(true) applies it later. Only the
// minimum gives (0, 0) the meaning of the current size.
void CResizeCtrl::SetMinTrackSize(int width, int height) {
    if (width == 0 && height == 0 && m_window) {
        m_minTrack = m_window->size();
    } else {
        m_minTrack = QSize(width, height);
    }
    if (m_bEnabled) ApplyTrackSizes();
}

void CResizeCtrl::SetMaxTrackSize(int width, int height) {
    m_maxTrack = QSize(width, height);
    if (m_bEnabled) ApplyTrackSizes();
}

// Example with 100 parts: left 50 and width 60 is rejected, since 110 > 100. The same control may
// be added twice; each entry then moves it on its own.
bool CResizeCtrl::AddControl(QWidget* control, int leftShare, int topShare, int widthShare,
                             int heightShare) {
    if (!control) return false;
    for (int share : {leftShare, topShare, widthShare, heightShare}) {
        if (share < 0 || share > m_nParts) return false;
    }
    if (leftShare + widthShare > m_nParts || topShare + heightShare > m_nParts) return false;
    Entry entry;
    entry.control = control;
    entry.share[0] = leftShare;
    entry.share[1] = topShare;
    entry.share[2] = widthShare;
    entry.share[3] = heightShare;
    m_controls.push_back(entry);
    return true;
}

bool CResizeCtrl::RemoveControl(QWidget* control) {
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        if (it->control == control) {
            m_controls.erase(it);
            return true;
        }
    }
    return false;
}

void CResizeCtrl::RemoveAll() {
    m_controls.clear();
}

// The m_bInSize flag stops a nested call while a layout is running. A change in size counts from
// m_lastSize, not from the size at Attach.
void CResizeCtrl::Relayout() {
    if (!m_window || !m_bEnabled || m_bInSize) return;
    const QSize size = m_window->size();
    if (size == m_lastSize) return;
    m_bInSize = true;
    const int dx = size.width() - m_lastSize.width();
    const int dy = size.height() - m_lastSize.height();
    // One repaint for all moved controls, as a deferred window-position batch would give.
    const bool updates = m_window->updatesEnabled();
    m_window->setUpdatesEnabled(false);
    for (Entry& entry : m_controls) {
        // An entry whose control was destroyed becomes null through its QPointer. It is skipped
        // but kept in the list.
        if (!entry.control) continue;
        const QRect old = entry.control->geometry();
        const int left =
            ApplyShare(old.x(), dx, entry.share[0], m_nParts, false, entry.remainder[0]);
        const int top =
            ApplyShare(old.y(), dy, entry.share[1], m_nParts, false, entry.remainder[1]);
        const int width =
            ApplyShare(old.width(), dx, entry.share[2], m_nParts, true, entry.remainder[2]);
        const int height =
            ApplyShare(old.height(), dy, entry.share[3], m_nParts, true, entry.remainder[3]);
        const QRect now(left, top, width, height);
        if (now != old) entry.control->setGeometry(now);
    }
    m_lastSize = size;
    // The gripper must follow the new bottom-right corner.
    PlaceGripper();
    // Restores the earlier state rather than forcing updates on, so a caller that had switched
    // updates off keeps them off.
    m_window->setUpdatesEnabled(updates);
    m_bInSize = false;
}

QWidget* CResizeCtrl::Gripper() const {
    return m_gripper;
}

// setFixedSize sets both the minimum and the maximum, which stops the user from resizing.
void CResizeCtrl::LockSize() {
    if (m_window) m_window->setFixedSize(m_window->size());
}

void CResizeCtrl::ApplyTrackSizes() {
    // Limits not set by the engine are those the window had before it was attached.
    const QSize minimum = m_minTrack.width() >= 0 ? m_minTrack : m_ownMin;
    const QSize maximum = m_maxTrack.width() >= 0 ? m_maxTrack : m_ownMax;
    m_window->setMinimumSize(minimum);
    m_window->setMaximumSize(maximum);
}

void CResizeCtrl::PlaceGripper() {
    if (!m_window) return;
    const bool shown = m_bEnabled && m_bGripper;
    if (!shown) {
        if (m_gripper) m_gripper->hide();
        return;
    }
    // Created only the first time it is shown, as a child of the window, which owns it. Later
    // calls reuse it.
    if (!m_gripper) m_gripper = new QSizeGrip(m_window);
    QStyle* style = m_window->style();
    const int extent = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_window);
    // A square the width of a scroll bar in the window's bottom-right corner. raise keeps it above
    // the controls it overlaps.
    m_gripper->setGeometry(m_window->width() - extent, m_window->height() - extent, extent, extent);
    m_gripper->raise();
    m_gripper->show();
}
