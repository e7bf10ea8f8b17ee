/*
 * Cuts label and check box text with an ellipsis when it does not fit and keeps each control's
 * tool tip in step through an ElidedTip. ElidedTip stores a tip set from outside as the
 * explanation and builds the shown tip from the whole text and that explanation. Each control
 * passes its events to Notice and calls Update after a text change or a resize, with its own test
 * for whether the text is cut.
 */
#include "ui/controls/ElidedText.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

bool ElidedTip::Notice(const QWidget& control, const QEvent* event) {
    // m_bSetting is true only while Update sets the tip itself, so the ToolTipChange that this
    // raises is not stored as the explanation.
    if (event->type() == QEvent::ToolTipChange && !m_bSetting) {
        m_strHelp = control.toolTip();
        return true;
    }
    return event->type() == QEvent::FontChange;
}

void ElidedTip::Update(QWidget& control, bool elided, const QString& text) {
    // The whole text first, then the control's own explanation.
    const QString tip = !elided               ? m_strHelp
                        : m_strHelp.isEmpty() ? text
                                              : text + "\n\n" + m_strHelp;
    // An unchanged tip is not set again, which avoids a needless ToolTipChange.
    if (tip == control.toolTip()) return;
    m_bSetting = true;
    control.setToolTip(tip);
    m_bSetting = false;
}

// ---- label ----

void CElidedLabel::SetText(const QString& text) {
    setText(text);
    UpdateTip();
}

bool CElidedLabel::IsElided() const {
    // The room is the contents rect less the margin on each side, the same area that paintEvent
    // elides into.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

bool CElidedLabel::event(QEvent* event) {
    if (m_tip.Notice(*this, event)) UpdateTip();
    return QLabel::event(event);
}

void CElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    UpdateTip();
}

void CElidedLabel::UpdateTip() {
    m_tip.Update(*this, IsElided(), text());
}

void CElidedLabel::paintEvent(QPaintEvent* event) {
    // A text that fits is drawn by the label itself, selection included.
    if (!IsElided()) {
        // For example, when the text is cut and the explanation is "Uses X", the tip reads the
        // whole text, a blank line, and then "Uses X".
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
    // SE_CheckBoxContents is the label area beside the indicator; it serves as the width for both
    // the cut test and the elision.
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width();
}

bool CElidedCheckBox::IsElided() const {
    return fontMetrics().horizontalAdvance(text()) > TextWidth();
}

bool CElidedCheckBox::event(QEvent* event) {
    if (m_tip.Notice(*this, event)) UpdateTip();
    return QCheckBox::event(event);
}

void CElidedCheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    UpdateTip();
}

void CElidedCheckBox::UpdateTip() {
    m_tip.Update(*this, IsElided(), text());
}

void CElidedCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = fontMetrics().elidedText(text(), Qt::ElideRight, TextWidth());
    painter.drawControl(QStyle::CE_CheckBox, option);
}
