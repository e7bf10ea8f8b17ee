#pragma once

#include "ui/settings/DataSourcePage.h"

// The "Logging" page: whether the hosts' events are written to a data source (its APPLOG
// table), which one, and how long the log may stay disconnected before the user is warned.
// store keeps the passwords of the data sources the Data Sources dialog adds or edits.
class CLoggingPage : public CDataSourcePage {
    Q_OBJECT

public:
    explicit CLoggingPage(ISecretStore* store = nullptr, QWidget* parent = nullptr);

protected:
    bool OnAccept() override;
};
