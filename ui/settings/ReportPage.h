#pragma once

#include "ui/settings/DataSourcePage.h"

// The "Report" page: whether a row of current values per host is written to a data source
// (its REPORTLOG table) at an interval, which one, and how long the log may stay
// disconnected before the user is warned. store keeps the passwords of the data sources the
// Data Sources dialog adds or edits.
class CReportPage : public CDataSourcePage {
    Q_OBJECT

public:
    enum DialogControl : int {
        kIntervalEdit = 1223,
        kIntervalLabel = 1362,
        kIntervalUnitLabel = 1364,
    };

    explicit CReportPage(ISecretStore* store = nullptr, QWidget* parent = nullptr);

    QLineEdit* IntervalEdit() const { return m_pInterval; }

protected:
    bool OnAccept() override;

private:
    QLineEdit* m_pInterval = nullptr;
};
