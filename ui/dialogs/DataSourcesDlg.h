#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/odbc/OdbcDataSourceConfig.h"
#include "ui/framework/MyDialog.h"

class CMyListCtrl;
class ISecretStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Add or edit one user data source: name, database type and its settings. OK writes it to the
// user file (a password to the secret store) and stays open with the reason when that fails.
class CDataSourceEditDlg : public CMyDialog {
    Q_OBJECT

public:
    // oldName empty: a new data source. databases: the types whose driver is installed.
    CDataSourceEditDlg(const UserDataSourceSpec& spec, const std::string& password,
                       const std::string& oldName, std::vector<DataSourceDatabase> databases,
                       ISecretStore* store, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return m_pName; }
    QComboBox* DatabaseCombo() const { return m_pDatabase; }
    QLineEdit* FileEdit() const { return m_pFile; }
    QLineEdit* ServerEdit() const { return m_pServer; }
    QLineEdit* PortEdit() const { return m_pPort; }
    QLineEdit* DatabaseEdit() const { return m_pDatabaseName; }
    QLineEdit* UserEdit() const { return m_pUser; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }
    const QString& Error() const { return m_error; }
    // The name it was saved under.
    std::string SavedName() const;

    // Where refusals go; a message box when unset.
    void SetMessageSink(std::function<void(const QString&)> sink) {
        m_showMessage = std::move(sink);
    }

    void accept() override;

private:
    void ShowMessage(const QString& text);
    void OnDatabaseChosen();
    void OnBrowse();
    DataSourceDatabase Database() const;

    UserDataSourceSpec m_original;
    std::string m_oldName;
    std::vector<DataSourceDatabase> m_databases;
    ISecretStore* m_pStore;
    QString m_error;
    std::function<void(const QString&)> m_showMessage;
    QLineEdit* m_pName = nullptr;
    QComboBox* m_pDatabase = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QLineEdit* m_pFile = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLineEdit* m_pServer = nullptr;
    QLineEdit* m_pPort = nullptr;
    QLineEdit* m_pDatabaseName = nullptr;
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pPassword = nullptr;
    std::vector<QWidget*> m_fileRows, m_serverRows;
};

// The logs that write to a data source, as the stored settings say, each with the settings
// page that frees it; empty when none does. What the Data Sources dialog is normally given.
std::string LogsUsingDataSource(const std::string& name);

// The "Data Sources" dialog of the Logging and Report pages' "Manage..." button: lists the user
// and system ODBC data sources with their drivers, adds, edits and removes user ones (system
// ones are read-only) and tests a connection. logsUsing names the logs that write to a data
// source and where to change that (empty when none); such a source cannot be removed. Changed()
// (and dataSourcesChanged) tell the caller to refill its data source lists. User-interface thread
// only.
class CDataSourcesDlg : public CMyDialog {
    Q_OBJECT

public:
    enum Column { kNameColumn, kKindColumn, kDriverColumn, kDescriptionColumn };

    CDataSourcesDlg(std::function<std::string(const std::string&)> logsUsing, ISecretStore* store,
                    QWidget* parent = nullptr);

    CMyListCtrl* List() const { return m_pList; }
    QPushButton* AddButton() const { return m_pAdd; }
    QPushButton* EditButton() const { return m_pEdit; }
    QPushButton* RemoveButton() const { return m_pRemove; }
    QPushButton* TestButton() const { return m_pTest; }
    bool Changed() const { return m_changed; }
    // Selects the row of that data source; false when it is not listed.
    bool SelectSource(const std::string& name, OdbcDataSourceKind kind);

    void Refill();
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnTest();

signals:
    void dataSourcesChanged();

protected:
    virtual void ShowMessage(const QString& text);
    virtual QMessageBox::StandardButton AskQuestion(const QString& text);
    // Runs the edit dialog modally; true after OK.
    virtual bool RunEditDialog(CDataSourceEditDlg& dialog);

private:
    const OdbcDataSource* Selected() const;
    void UpdateButtons();
    void Edit(const UserDataSourceSpec& spec, const std::string& oldName);
    std::vector<DataSourceDatabase> InstalledDatabases() const;

    std::function<std::string(const std::string&)> m_logsUsing;
    ISecretStore* m_pStore;
    std::vector<OdbcDataSource> m_sources;
    bool m_changed = false;
    CMyListCtrl* m_pList = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pEdit = nullptr;
    QPushButton* m_pRemove = nullptr;
    QPushButton* m_pTest = nullptr;
};
