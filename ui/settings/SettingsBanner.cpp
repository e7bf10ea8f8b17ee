/*
 * Paints a bold title and a wrapped description on a filled band with a sunken edge. Fonts scale
 * with the widget's font, and vertical offsets scale with its height. SetTexts and every resize
 * rebuild the shown description, and paintEvent only draws that cached text.
 */
#include "ui/settings/SettingsBanner.h"

#include <QPainter>
#include <QTextLayout>

namespace {

// Sizes relative to the window's font (12 pixels at the design font), so the texts grow with it.
QFont BannerFont(const QFont& base, int designPixels, bool bold) {
    QFont font(base);
    // Scales the point size when the font has one, and the pixel size otherwise. A 13-pixel design
    // on a 9-point font gives 9 * 13 / 12 = 9.75 points.
    const double factor = designPixels / 12.0;
    if (base.pointSizeF() > 0) {
        font.setPointSizeF(base.pointSizeF() * factor);
    } else {
        font.setPixelSize(qRound(base.pixelSize() * factor));
    }
    font.setBold(bold);
    return font;
}

// A designed offset from the top, in proportion to the banner's height.
int Down(const QWidget* banner, int designed) {
    // Integer arithmetic: at the designed height of 54 offsets stay the same, and at 81 an offset
    // of 22 becomes 81 * 22 / 54 = 33.
    return banner->height() * designed / CSettingsBanner::kHeight;
}

}  // namespace

CSettingsBanner::CSettingsBanner(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
}

void CSettingsBanner::SetTexts(const QString& title, const QString& description) {
    m_title = title;
    m_description = description;
    UpdateShownDescription();
    update();
}

QRect CSettingsBanner::DescriptionRect() const {
    const int top = Down(this, 22);
    return QRect(10, top, width() - 20, height() - top - 1);
}

void CSettingsBanner::UpdateShownDescription() {
    // Word-wrapped into the lines the banner has room for; the last one elided.
    const QFont font = BannerFont(this->font(), 12, false);
    const QFontMetrics metrics(font);
    const QRect area = DescriptionRect();
    // At least one line, even when the area is shorter than a line.
    const int lines = std::max(1, area.height() / metrics.lineSpacing());
    QTextLayout layout(m_description, font);
    layout.beginLayout();
    QStringList shown;
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        // On the last available line, the rest of the text from that line's start is elided as a
        // single line. cut is set only when elision changed it.
        if (shown.size() == lines - 1) {
            const QString rest = m_description.mid(line.textStart());
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, area.width());
            cut = elided != rest;
            shown << elided;
            break;
        }
        // Trimmed to drop the spaces where the line was wrapped.
        shown << m_description.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    m_shown = shown.join('\n');
    // Cleared when nothing was cut, so a tip left from an earlier, longer text does not stay.
    setToolTip(cut ? m_description : QString());
}

void CSettingsBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Wrapping depends on the width, so the cached text is rebuilt.
    UpdateShownDescription();
}

void CSettingsBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect();
    // Filled inside the one-pixel edge that the lines below draw.
    painter.fillRect(frame.adjusted(1, 1, -1, -1), m_colour);
    // The sunken edge: dark above and left, light below and right.
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(Qt::white);
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());

    painter.setPen(Qt::white);
    const QFont titleFont = BannerFont(font(), 13, true);
    painter.setFont(titleFont);
    const QRect titleRect(10, Down(this, 4), width() - 20, QFontMetrics(titleFont).height());
    painter.drawText(
        titleRect, Qt::AlignLeft | Qt::AlignTop,
        QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, titleRect.width()));
    painter.setFont(BannerFont(font(), 12, false));
    painter.drawText(DescriptionRect(), Qt::AlignLeft | Qt::AlignTop, m_shown);
}
