#pragma once

#include <QString>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/odbc/OdbcDataSources.h"
#include "ui/settings/SettingsPage.h"

class CDataSourcesDlg;
class CMyComboBox;
class ISecretStore;
class QGroupBox;
class QPushButton;
class QRadioButton;
struct LogTable;

// What the Logging and Report pages share: "Disable" or "ODBC" with a data source chosen from
// the user and system data sources, "Manage..." for the Data Sources dialog, and a "Settings"
// group with the allowed disconnect time. "Disable" disables everything else. On OK the
// chosen data source is checked (connected, refused when read-only, its log table created
// when missing) before the page stores anything. User-interface thread only.
class CDataSourcePage : public CSettingsPage {
    Q_OBJECT

public:
    // The controls of the "Settings" group, the same on both pages.
    enum DialogControl : int {
        kSettingsGroup = 1420,
        kAllowLabel = 1421,
        kSecondsLabel = 1422,
    };
    // The control ids of one page.
    struct ControlIds {
        int disable, odbc, combo, manage, disconnect;
    };

    QRadioButton* DisableRadio() const { return m_pDisable; }
    QRadioButton* OdbcRadio() const { return m_pOdbc; }
    CMyComboBox* DataSourceCombo() const { return m_pCombo; }
    QPushButton* ManageButton() const { return m_pManage; }
    QLineEdit* DisconnectEdit() const { return m_pDisconnect; }

    // The name behind the selected entry; empty when none is selected.
    std::string SelectedDataSource() const;
    // Lists the data sources again, keeping the selected one when it is still there.
    void DataSourcesChanged() override;
    // Opens the Data Sources dialog; after it changed anything, the list is refilled and
    // dataSourcesChanged() emitted.
    void OnManage();

    // "name - description", or the name alone when there is no description.
    static QString EntryText(const OdbcDataSource& source);

protected:
    // Builds the shared controls, the "Settings" group at settingsTop. The derived page adds
    // its own controls, then calls ShowValues.
    CDataSourcePage(const LogTable& table, const ControlIds& ids, int settingsTop,
                    ISecretStore* store, QWidget* parent);

    // Lists the data sources, selects the stored one and finishes the page (InitDialog).
    // A log stays on "Disable" when its data source is not listed.
    void ShowValues(bool enabled, const std::string& dataSource, int disconnect);
    // Controls that "Disable" disables besides the shared ones.
    void AddOdbcControls(std::initializer_list<QWidget*> controls);
    bool IsOdbcChosen() const;
    // The data source to store: the selected one, else storedName. With "ODBC" chosen it is
    // checked first; false after the user was told why it was refused.
    bool CheckChosenDataSource(const std::string& storedName, std::string& dataSource);

private:
    // Lists the data sources and selects that one (else the first); false when not listed.
    bool Fill(const std::string& select);
    void UpdateControls();
    // Runs the check on a worker thread so the window keeps painting; a window with a Cancel
    // button shows when it takes longer than a moment, and Cancel returns at once. 0 when the
    // data source passed.
    int Verify(const std::string& dataSource, std::vector<std::string>& messages, bool& cancelled);

    const LogTable& m_table;
    ISecretStore* m_pStore;
    std::vector<OdbcDataSource> m_sources;
    std::vector<QWidget*> m_odbcControls;
    QRadioButton* m_pDisable = nullptr;
    QRadioButton* m_pOdbc = nullptr;
    CMyComboBox* m_pCombo = nullptr;
    QPushButton* m_pManage = nullptr;
    QGroupBox* m_pSettings = nullptr;
    QLineEdit* m_pDisconnect = nullptr;
};
