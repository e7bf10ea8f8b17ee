#include "ui/framework/DesignScale.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLayout>
#include <QSizeGrip>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// The design font's measures (see the header); the letters are those of the dialog-unit average.
constexpr double kDesignLettersWidth = 385.0;
constexpr double kDesignLineHeight = 14.0;
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int Scaled(int designed, double factor) {
    return static_cast<int>(std::lround(designed * factor));
}

// A container whose children its creator placed in design pixels.
bool IsPlainContainer(const QWidget* widget) {
    const char* name = widget->metaObject()->className();
    return qobject_cast<const QGroupBox*>(widget) || qstrcmp(name, "QWidget") == 0 ||
           qstrcmp(name, "QFrame") == 0;
}

void ScaleChildren(QWidget* parent, const DesignScale& scale) {
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || qobject_cast<QSizeGrip*>(child)) continue;
        if (parent->layout() && parent->layout()->indexOf(child) >= 0) continue;
        // A window embedded as a page scales its own size and controls in its InitDialog.
        if (child->inherits("CMyDialog")) {
            child->move(scale.X(child->x()), scale.Y(child->y()));
            continue;
        }
        child->setGeometry(scale.Rect(child->geometry()));
        if (IsPlainContainer(child)) ScaleChildren(child, scale);
    }
}

}  // namespace

int DesignScale::X(int designed) const {
    return Scaled(designed, x);
}

int DesignScale::Y(int designed) const {
    return Scaled(designed, y);
}

QRect DesignScale::Rect(const QRect& designed) const {
    const int left = X(designed.x());
    const int top = Y(designed.y());
    return QRect(left, top, X(designed.x() + designed.width()) - left,
                 Y(designed.y() + designed.height()) - top);
}

DesignScale DesignScaleOf(const QFont& font) {
    // Whole pixels, as the design font was measured.
    const QFontMetrics metrics(font);
    DesignScale scale;
    scale.x = std::max(1.0, metrics.horizontalAdvance(QString::fromLatin1(kLetters)) /
                                kDesignLettersWidth);
    scale.y = std::max(1.0, metrics.height() / kDesignLineHeight);
    return scale;
}

void ScaleChildGeometry(QWidget* window, const DesignScale& scale) {
    if (window && !scale.IsIdentity()) ScaleChildren(window, scale);
}
