#pragma once

#include <QString>
#include <string>
#include <vector>

#include "platform/odbc/OdbcDataSources.h"
#include "ui/controls/ElidedText.h"
#include "ui/controls/MyComboBox.h"

// A drop-down list whose shown entry ends in "…" when it does not fit, with the whole entry
// in the tool tip. User-interface thread only.
class CElidedDropDown : public CMyComboBox {
    Q_OBJECT

public:
    explicit CElidedDropDown(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect(const class QStyleOptionComboBox& option) const;
    void UpdateTip();

    ElidedTip m_tip;
};

// "name - description", or the name alone when there is no description.
QString DataSourceEntryText(const OdbcDataSource& source);

// Fills the combo with one entry per data source, whose item data is its index in sources,
// and selects the one named select (the same name first, else the first entry beginning with
// it, without regard to case), else the first entry. Returns the index of the entry that
// matched select; -1 when none did.
int FillDataSourceCombo(CMyComboBox& combo, const std::vector<OdbcDataSource>& sources,
                        const std::string& select);
