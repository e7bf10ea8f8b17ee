/*
 * Provides a combo box that draws its current entry with an ellipsis when the edit field is too
 * narrow and keeps the whole entry in its tool tip, plus helpers that fill a combo with ODBC data
 * sources and select one by name. UpdateTip is called on an index change, a resize, a font change
 * and a tip set from outside. It measures against the same TextRect width that paintEvent elides
 * to, so the tip and the drawing agree.
 */
#include "ui/controls/DataSourceCombo.h"

#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "ui/framework/TextConversion.h"

CElidedDropDown::CElidedDropDown(QWidget* parent) : CMyComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] { UpdateTip(); });
}

bool CElidedDropDown::event(QEvent* event) {
    // A font change or a tip set from outside changes either the width the text needs or the
    // explanation shown after it.
    if (m_tip.Notice(*this, event)) UpdateTip();
    return CMyComboBox::event(event);
}

void CElidedDropDown::resizeEvent(QResizeEvent* event) {
    CMyComboBox::resizeEvent(event);
    UpdateTip();
}

void CElidedDropDown::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and arrow are drawn from the unchanged option; only the label text is then swapped
    // for its elided form.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, TextRect(option).width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QRect CElidedDropDown::TextRect(const QStyleOptionComboBox& option) const {
    // The label is drawn one pixel in from each side of the edit field.
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
        .adjusted(1, 0, -1, 0);
}

void CElidedDropDown::UpdateTip() {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = currentText();
    // The entry counts as cut when its full width exceeds the rect that paintEvent elides into.
    m_tip.Update(*this, fontMetrics().horizontalAdvance(text) > TextRect(option).width(), text);
}

QString DataSourceEntryText(const OdbcDataSource& source) {
    if (source.description.empty()) return ToQString(source.name);
    return QString("%1 - %2").arg(ToQString(source.name), ToQString(source.description));
}

int FillDataSourceCombo(CMyComboBox& combo, const std::vector<OdbcDataSource>& sources,
                        const std::string& select) {
    combo.clear();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // The item data i ties each entry to sources[i], whatever its shown text reads.
        combo.AddItem(DataSourceEntryText(sources[i]), static_cast<int>(i));
    }
    // With no sources, the combo is left empty with nothing selected, and -1 is returned.
    if (sources.empty()) return -1;
    // The entry of that very name first: a prefix alone would take "pg_old" for "pg".
    int index = -1;
    for (std::size_t i = 0; i < sources.size() && index < 0 && !select.empty(); ++i) {
        if (QString::compare(ToQString(sources[i].name), ToQString(select), Qt::CaseInsensitive) ==
            0) {
            index = static_cast<int>(i);
        }
    }
    // The shown text begins with the name, so the search can test it against the prefix; the first
    // entry in list order wins.
    for (int i = 0; i < combo.count() && index < 0 && !select.empty(); ++i) {
        if (combo.itemText(i).startsWith(ToQString(select), Qt::CaseInsensitive)) index = i;
    }
    // When nothing matched, or select is empty, the first entry is still selected, but -1 lets the
    // caller tell.
    combo.setCurrentIndex(index < 0 ? 0 : index);
    return index;
}
