/*
 * Implements the common dialog base: control ids kept as a widget property, font scaling of
 * absolutely placed controls at InitDialog, string-table tool tips shown through an event filter,
 * a proxy style that sets their delay, window placement in the registry, and Enter and Escape
 * forwarded out of an embedded page. InitDialog must run after the controls exist and have their
 * ids, because it scales them and registers their tips by id.
 */
#include "ui/framework/MyDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QToolTip>

#include "config/Registry.h"
#include "config/Settings.h"
#include "ui/framework/ScreenFit.h"
#include "ui/framework/SeeThrough.h"
#include "ui/framework/StringTable.h"

namespace {

constexpr const char* kControlIdProperty = "orvaneControlId";
constexpr int kToolTipWidth = 300;     // pixels; longer tips wrap
constexpr int kToolTipShowMs = 30000;  // a tip stays this long unless the mouse moves

// Answers only the tool-tip wake-up delay, read from the settings on each call so that a changed
// setting applies to the next tip; every other hint goes to the wrapped style.
class ToolTipDelayStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) {
            // Only the low 16 bits count: a stored 70000 gives 4464 ms.
            return AppSettings().m_nTooltipDelay.load() & 0xFFFF;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The width is measured on the unescaped text: a tip that fits in 300 pixels stays on one
// unwrapped line, and a longer one wraps inside a table cell of that width.
QString FormatToolTip(const QString& text) {
    const QString escaped = text.toHtmlEscaped();
    if (QFontMetrics(QToolTip::font()).horizontalAdvance(text) <= kToolTipWidth) {
        return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(escaped);
    }
    return QStringLiteral(
               "<table width='%1' cellspacing='0' cellpadding='0'><tr><td>%2</td>"
               "</tr></table>")
        .arg(kToolTipWidth)
        .arg(escaped);
}

// Shows the registered tips: wrapped at 300 pixels, for 30 seconds, and gone as soon as the
// mouse moves; Qt asks again once the mouse rests.
class ToolTipRelay : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* control = static_cast<QWidget*>(watched);
        const QString text = control->toolTip();
        if (text.isEmpty()) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        // The tip watches the moves of the widget the mouse is really over.
        QWidget* under = QApplication::widgetAt(help->globalPos());
        if (!under || (under != control && !control->isAncestorOf(under))) under = control;
        // A one-pixel spot at the mouse, so QToolTip hides the tip as soon as the mouse leaves
        // that pixel.
        const QRect spot(under->mapFromGlobal(help->globalPos()), QSize(1, 1));
        QToolTip::showText(help->globalPos(), FormatToolTip(text), under, spot, kToolTipShowMs);
        return true;
    }
};

}  // namespace

void InstallToolTipDelay() {
    // Without a widget application there is no style to proxy; an existing proxy means it is
    // already installed, so repeated InitDialog calls do not stack proxies.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (dynamic_cast<ToolTipDelayStyle*>(QApplication::style())) return;
    // The proxy takes the current style over, so the look stays what it was.
    QApplication::setStyle(new ToolTipDelayStyle(QApplication::style()));
}

CMyDialog::CMyDialog(QWidget* parent) : QDialog(parent), m_toolTips(new ToolTipRelay(this)) {}

CMyDialog::~CMyDialog() = default;

void CMyDialog::SetControlId(QWidget* w, int id) {
    if (w) w->setProperty(kControlIdProperty, id);
}

int CMyDialog::ControlId(const QWidget* w) {
    if (!w) return -1;
    bool ok = false;
    // A widget without the property, or with a value that is not a number, gives -1.
    const int id = w->property(kControlIdProperty).toInt(&ok);
    return ok ? id : -1;
}

QWidget* CMyDialog::Control(int id) const {
    for (QWidget* child : findChildren<QWidget*>()) {
        if (ControlId(child) == id) return child;
    }
    return nullptr;
}

void CMyDialog::InitDialog() {
    // Before the resize engine records the size and the controls' places. A window with a
    // layout follows the font through it.
    m_scale = DesignScaleOf(font());
    // Example: a font 20% wider and just as high gives x 1.2 and y 1.0, so a 695 by 438 window
    // becomes 834 by 438; a window whose minimum equals its maximum stays fixed at the new size.
    if (!m_scale.IsIdentity() && !layout()) {
        const QSize size = m_scale.Size(this->size());
        if (minimumSize() == maximumSize()) {
            setFixedSize(size);
        } else {
            resize(size);
        }
        ScaleChildGeometry(this, m_scale);
    }
    // A design size given before still counts.
    m_fScaleX *= static_cast<float>(m_scale.x);
    m_fScaleY *= static_cast<float>(m_scale.y);
    m_resize.Attach(this, true, 100);
    m_resize.SetMinTrackSize(0, 0);
    m_resize.ShowGripper(true);
    m_resize.Enable(false);
    CSeeThrough::AlphaInit(this, 128, 255, 10);
    InstallToolTipDelay();
    RegisterToolTips();
}

void CMyDialog::RegisterToolTips() {
    for (QWidget* child : findChildren<QWidget*>()) {
        const int id = ControlId(child);
        if (id < 0) continue;
        const QString text = StringTableText(id);
        if (text.isEmpty()) continue;
        child->setToolTip(text);
        child->installEventFilter(m_toolTips);
    }
}

void CMyDialog::SetMinimumDesignSize(int width, int height) {
    // Never larger than the current size: a designed 400 by 300 at scale 1.2 is 480 by 360, and a
    // 450 by 500 window gets a minimum of 450 by 360.
    const QSize minimum = m_scale.Size(QSize(width, height)).boundedTo(size());
    m_resize.SetMinTrackSize(minimum.width(), minimum.height());
}

void CMyDialog::SetDesignSize(int width, int height) {
    // Zero or negative extents leave the factor as it was; a window 834 wide that was designed at
    // 695 gives 1.2.
    if (width > 0) m_fScaleX = static_cast<float>(this->width()) / static_cast<float>(width);
    if (height > 0) m_fScaleY = static_cast<float>(this->height()) / static_cast<float>(height);
}

void CMyDialog::SavePlacement(bool position, bool size, const std::string& key) {
    CRegistry reg;
    if (reg.Create(HKEY_CURRENT_USER, "%s", key.c_str()) != ERROR_SUCCESS) return;
    if (position) {
        reg.WriteDword("HorizPos", static_cast<uint32_t>(pos().x()));
        reg.WriteDword("VertPos", static_cast<uint32_t>(pos().y()));
    }
    if (size) {
        reg.WriteDword("HorizSize", static_cast<uint32_t>(width()));
        reg.WriteDword("VertSize", static_cast<uint32_t>(height()));
    }
}

bool CMyDialog::RestorePlacement(bool position, bool size, const std::string& key) {
    CRegistry reg;
    if (reg.Create(HKEY_CURRENT_USER, "%s", key.c_str()) != ERROR_SUCCESS) return false;
    int32_t x = 0, y = 0, w = 0, h = 0;
    reg.ReadDword("HorizPos", x, 0);
    reg.ReadDword("VertPos", y, 0);
    reg.ReadDword("HorizSize", w, 0);
    reg.ReadDword("VertSize", h, 0);
    // A stored 0 in either coordinate counts as no position, so a window saved at x 0 is not
    // moved.
    if (position && x != 0 && y != 0) move(x, y);
    const bool sized = size && w > 0 && h > 0;
    if (sized) {
        // A window whose resize engine is off keeps a fixed size; give it the stored one.
        if (m_resize.IsEnabled() || minimumSize() != maximumSize()) {
            resize(w, h);
        } else {
            setFixedSize(w, h);
        }
    }
    if ((position || size) && isWindow()) FitWindowOntoScreen(this);
    return sized;
}

void CMyDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool forwarded = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    QWidget* outer = parentWidget() ? parentWidget()->window() : nullptr;
    // Only an embedded page with an outer window forwards. The key goes out as a new posted event,
    // so the outer dialog handles it after this handler returns; the original is accepted so that
    // QDialog does not also act on it in the page.
    if (m_bChildPage && forwarded && outer && outer != this) {
        QCoreApplication::postEvent(outer,
                                    new QKeyEvent(QEvent::KeyPress, key, event->modifiers()));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
