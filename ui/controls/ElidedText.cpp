#include "ui/controls/ElidedText.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// The whole text first, then the control's own explanation.
QString TipFor(bool elided, const QString& text, const QString& help) {
    if (!elided) return help;
    return help.isEmpty() ? text : text + "\n\n" + help;
}

}  // namespace

// ---- label ----

void CElidedLabel::SetText(const QString& text) {
    setText(text);
    UpdateTip();
}

bool CElidedLabel::IsElided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

bool CElidedLabel::event(QEvent* event) {
    // A tip set from outside is the control's own explanation.
    if (event->type() == QEvent::ToolTipChange && !m_bSettingTip) {
        m_strHelp = toolTip();
        UpdateTip();
    }
    if (event->type() == QEvent::FontChange) UpdateTip();
    return QLabel::event(event);
}

void CElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    UpdateTip();
}

void CElidedLabel::UpdateTip() {
    const QString tip = TipFor(IsElided(), text(), m_strHelp);
    if (tip == toolTip()) return;
    m_bSettingTip = true;
    setToolTip(tip);
    m_bSettingTip = false;
}

void CElidedLabel::paintEvent(QPaintEvent* event) {
    // A text that fits is drawn by the label itself, selection included.
    if (!IsElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

// ---- check box ----

CElidedCheckBox::CElidedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void CElidedCheckBox::SetText(const QString& text) {
    setText(text);
    UpdateTip();
}

int CElidedCheckBox::TextWidth() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width();
}

bool CElidedCheckBox::IsElided() const {
    return fontMetrics().horizontalAdvance(text()) > TextWidth();
}

bool CElidedCheckBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange && !m_bSettingTip) {
        m_strHelp = toolTip();
        UpdateTip();
    }
    if (event->type() == QEvent::FontChange) UpdateTip();
    return QCheckBox::event(event);
}

void CElidedCheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    UpdateTip();
}

void CElidedCheckBox::UpdateTip() {
    const QString tip = TipFor(IsElided(), text(), m_strHelp);
    if (tip == toolTip()) return;
    m_bSettingTip = true;
    setToolTip(tip);
    m_bSettingTip = false;
}

void CElidedCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = fontMetrics().elidedText(text(), Qt::ElideRight, TextWidth());
    painter.drawControl(QStyle::CE_CheckBox, option);
}
