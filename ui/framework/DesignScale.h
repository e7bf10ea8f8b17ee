#pragma once

#include <QRect>

class QFont;
class QWidget;

// Windows are designed in pixels for one font: DejaVu Sans 9 pt at 96 DPI, the default of the
// test platform (measured: the 52 letters A-Z a-z are 385 pixels wide, a line 14 pixels high).
// Like dialog units, a designed length is multiplied by how much wider (x) and higher (y) the
// current font is than that one; a smaller font keeps the designed sizes (factors never below 1),
// so that nothing designed for the small font gets cut. The screen's scale factor needs no
// factor of its own: Qt already works in logical pixels.
struct DesignScale {
    double x = 1.0;
    double y = 1.0;

    bool IsIdentity() const { return x == 1.0 && y == 1.0; }
    int X(int designed) const;
    int Y(int designed) const;
    QSize Size(const QSize& designed) const { return {X(designed.width()), Y(designed.height())}; }
    // Edges are scaled rather than extents, so that controls touching at design size still touch.
    QRect Rect(const QRect& designed) const;
};

// The scale of a font against the design font.
DesignScale DesignScaleOf(const QFont& font);

// Scales the designed geometry of the window's children and grandchildren: the controls placed
// with absolute geometry, inside the window and inside plain containers (QWidget, QFrame,
// QGroupBox) that have no layout. Children managed by a layout, other windows, and the insides
// of composite controls (a combo's editor, a list's scroll bars) are left to their owners.
void ScaleChildGeometry(QWidget* window, const DesignScale& scale);
