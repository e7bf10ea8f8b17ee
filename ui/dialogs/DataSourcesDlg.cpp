/*
 * Lists the ODBC data sources in a sortable table and lets the user add, edit, remove and test
 * them, with a separate dialog for editing one user data source. CDataSourcesDlg keeps the listed
 * sources in m_sources and ties each row to its index there through the row key, so each action
 * first maps the selected row back to a source. Refill replaces that vector and rebuilds the rows,
 * keeping the selection by row text. Add and edit both go through Edit, which offers only database
 * types with an installed driver, runs CDataSourceEditDlg, and on OK refills, reselects the saved
 * source and emits dataSourcesChanged. The edit dialog validates and writes in its accept, and
 * stays open with the reason when that fails.
 */
#include "ui/dialogs/DataSourcesDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/Settings.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/secrets/SecretStore.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/TextConversion.h"

namespace {

const char* DatabaseName(DataSourceDatabase database) {
    // An enumerator the switch does not handle falls through to the empty name.
    switch (database) {
        case DataSourceDatabase::SQLite:
            return "SQLite";
        case DataSourceDatabase::PostgreSQL:
            return "PostgreSQL";
        case DataSourceDatabase::MariaDB:
            return "MariaDB";
    }
    return "";
}

// A row's name tells user and system sources of the same name apart across a refill.
QString RowName(const std::string& name, OdbcDataSourceKind kind) {
    // For a user source named Sales the row name is "U:Sales", and for a system source of that
    // name it is "S:Sales".
    return (kind == OdbcDataSourceKind::User ? "U:" : "S:") + ToQString(name);
}

}  // namespace

std::string LogsUsingDataSource(const std::string& name) {
    const CSettings& s = AppSettings();
    auto same = [&name](const std::string& other) {
        // Names match regardless of case, so "Sales" and "SALES" count as the same source.
        return QString::compare(ToQString(name), ToQString(other), Qt::CaseInsensitive) == 0;
    };
    std::string logs;
    // A log counts only when its type setting is non-zero and its data source name matches.
    if (s.m_nLoggingType != 0 && same(s.m_strLoggingDsn.Get()))
        logs = "the Application Log (Settings > General > Logging)";
    if (s.m_nReportType != 0 && same(s.m_strReportDsn.Get())) {
        // When both logs match, the two descriptions are joined with " and " into one phrase for
        // the refusal message.
        if (!logs.empty()) logs += " and ";
        logs += "the Report Log (Settings > General > Report)";
    }
    return logs;
}

CDataSourceEditDlg::CDataSourceEditDlg(const UserDataSourceSpec& spec, const std::string& password,
                                       const std::string& oldName,
                                       std::vector<DataSourceDatabase> databases,
                                       ISecretStore* store, QWidget* parent)
    : CMyDialog(parent),
      m_original(spec),
      m_oldName(oldName),
      m_databases(std::move(databases)),
      m_pStore(store) {
    setWindowTitle(oldName.empty() ? "Add Data Source" : "Edit Data Source");
    auto* form = new QFormLayout;
    m_pName = new QLineEdit(ToQString(spec.name), this);
    m_pDatabase = new QComboBox(this);
    // Only the offered types become items, in the order given, so item i stands for
    // m_databases[i].
    for (DataSourceDatabase database : m_databases) m_pDatabase->addItem(DatabaseName(database));
    for (std::size_t i = 0; i < m_databases.size(); ++i) {
        // When the spec's type is not offered, the combo stays on its first item.
        if (m_databases[i] == spec.database) m_pDatabase->setCurrentIndex(static_cast<int>(i));
    }
    m_pDescription = new QLineEdit(ToQString(spec.description), this);
    m_pFile = new QLineEdit(ToQString(spec.file), this);
    m_pBrowse = new QPushButton("Browse...", this);
    // Not auto-default, so Enter in a field does not open the file chooser.
    m_pBrowse->setAutoDefault(false);
    // The file edit and its Browse button share one form row through this container.
    auto* fileRow = new QWidget(this);
    auto* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(m_pFile, 1);
    fileLayout->addWidget(m_pBrowse);
    m_pServer = new QLineEdit(ToQString(spec.server), this);
    m_pPort = new QLineEdit(ToQString(spec.port), this);
    m_pDatabaseName = new QLineEdit(ToQString(spec.databaseName), this);
    m_pUser = new QLineEdit(ToQString(spec.user), this);
    m_pPassword = new QLineEdit(ToQString(password), this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPassword->setToolTip("Kept in the desktop's secret service, never in odbc.ini");

    form->addRow("Name:", m_pName);
    form->addRow("Database type:", m_pDatabase);
    form->addRow("Description:", m_pDescription);
    form->addRow("Database file:", fileRow);
    form->addRow("Server:", m_pServer);
    form->addRow("Port:", m_pPort);
    form->addRow("Database:", m_pDatabaseName);
    form->addRow("User:", m_pUser);
    form->addRow("Password:", m_pPassword);
    // Each row's field and its label are gathered together, so OnDatabaseChosen can hide a whole
    // row at once.
    m_fileRows = {fileRow, form->labelForField(fileRow)};
    for (QWidget* field : {static_cast<QWidget*>(m_pServer), static_cast<QWidget*>(m_pPort),
                           static_cast<QWidget*>(m_pDatabaseName), static_cast<QWidget*>(m_pUser),
                           static_cast<QWidget*>(m_pPassword)}) {
        m_serverRows.push_back(field);
        m_serverRows.push_back(form->labelForField(field));
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // OK goes through the overridden accept, which validates and writes before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDataSourceEditDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pDatabase, &QComboBox::currentIndexChanged, this,
            &CDataSourceEditDlg::OnDatabaseChosen);
    connect(m_pBrowse, &QPushButton::clicked, this, &CDataSourceEditDlg::OnBrowse);
    // Called once by hand, so the rows match the initial type before the size is taken from the
    // hint.
    OnDatabaseChosen();
    // The height follows the size hint, which now counts only the visible rows.
    resize(420, sizeHint().height());
    InitDialog();
}

DataSourceDatabase CDataSourceEditDlg::Database() const {
    int index = m_pDatabase->currentIndex();
    // An empty combo gives index -1, and that or any index past the list falls back to SQLite.
    if (index < 0 || index >= static_cast<int>(m_databases.size())) {
        return DataSourceDatabase::SQLite;
    }
    return m_databases[static_cast<std::size_t>(index)];
}

std::string CDataSourceEditDlg::SavedName() const {
    // Read from the name field at call time, so after OK it is the name that was written.
    return m_pName->text().toStdString();
}

void CDataSourceEditDlg::OnDatabaseChosen() {
    bool sqlite = Database() == DataSourceDatabase::SQLite;
    for (QWidget* w : m_fileRows) w->setVisible(sqlite);
    for (QWidget* w : m_serverRows) w->setVisible(!sqlite);
    // The port is only suggested as placeholder text, 3306 for MariaDB and 5432 otherwise, so an
    // empty port stays empty when saved.
    if (m_pPort->text().isEmpty() && !sqlite) {
        m_pPort->setPlaceholderText(Database() == DataSourceDatabase::MariaDB ? "3306" : "5432");
    }
}

void CDataSourceEditDlg::OnBrowse() {
    // A save dialog lets the user name a file that does not exist yet; overwrite confirmation is
    // off because the chosen path only goes into the field here.
    QString path = QFileDialog::getSaveFileName(this, "Database File", m_pFile->text(),
                                                "SQLite databases (*.db *.sqlite);;All files (*)",
                                                nullptr, QFileDialog::DontConfirmOverwrite);
    // An empty path means the chooser was cancelled, and the field keeps its text.
    if (!path.isEmpty()) m_pFile->setText(path);
}

void CDataSourceEditDlg::ShowMessage(const QString& text) {
    if (m_showMessage) return m_showMessage(text);
    QMessageBox::warning(this, windowTitle(), text);
}

void CDataSourceEditDlg::accept() {
    UserDataSourceSpec spec;
    spec.name = m_pName->text().toStdString();
    spec.database = Database();
    // The driver it names stays while the type does; another type takes the installed one.
    spec.driver = spec.database == m_original.database ? m_original.driver : std::string();
    spec.description = m_pDescription->text().toStdString();
    // Name and description are kept as typed, while the connection fields are trimmed.
    spec.file = m_pFile->text().trimmed().toStdString();
    spec.server = m_pServer->text().trimmed().toStdString();
    spec.port = m_pPort->text().trimmed().toStdString();
    spec.databaseName = m_pDatabaseName->text().trimmed().toStdString();
    spec.user = m_pUser->text().trimmed().toStdString();
    bool sqlite = spec.database == DataSourceDatabase::SQLite;
    // The checks run in order and only the first problem is reported: the name, then the file for
    // SQLite, then the server for the other types.
    QString problem = ToQString(DataSourceNameProblem(spec.name));
    if (problem.isEmpty() && sqlite && spec.file.empty()) problem = "Choose a database file.";
    if (problem.isEmpty() && !sqlite && spec.server.empty()) problem = "Enter the server.";
    if (problem.isEmpty()) {
        // SQLite sources store no password, so the password field is ignored for them.
        std::string password = sqlite ? std::string() : m_pPassword->text().toStdString();
        // The old name goes along with the new spec, and it is empty for an added source.
        OdbcResult written = WriteUserDataSource(spec, password, m_pStore, m_oldName);
        if (!written.ok) problem = "The data source was not saved: " + ToQString(written.error);
    }
    // An empty m_error after this call means the source was written.
    m_error = problem;
    if (!problem.isEmpty()) {
        // On any problem the dialog stays open, so the user can correct the fields.
        ShowMessage(problem);
        return;
    }
    CMyDialog::accept();
}

CDataSourcesDlg::CDataSourcesDlg(std::function<std::string(const std::string&)> logsUsing,
                                 ISecretStore* store, QWidget* parent)
    : CMyDialog(parent), m_logsUsing(std::move(logsUsing)), m_pStore(store) {
    setWindowTitle("Data Sources");
    m_pList = new CMyListCtrl(this);
    m_pList->InsertColumn(kNameColumn, "Name", 130);
    m_pList->InsertColumn(kKindColumn, "Type", 60);
    m_pList->InsertColumn(kDriverColumn, "Driver", 140);
    m_pList->InsertColumn(kDescriptionColumn, "Description", 170);
    m_pList->SetColumnTypes({CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_TEXT,
                             CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_TEXT});
    m_pList->SetLastColumnFills(true);
    m_pList->SetEmptyText("There are no data sources.");
    // With single selection, Selected's use of the first selected row is unambiguous.
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);

    m_pAdd = new QPushButton("Add...", this);
    m_pEdit = new QPushButton("Edit...", this);
    m_pRemove = new QPushButton("Remove", this);
    m_pTest = new QPushButton("Test", this);
    auto* close = new QPushButton("Close", this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_pAdd, m_pEdit, m_pRemove, m_pTest}) {
        // The action buttons are not auto-default, so Enter does not press whichever one has
        // focus.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* note = new QLabel("System data sources are read-only.", this);
    auto* left = new QVBoxLayout;
    left->addWidget(m_pList, 1);
    left->addWidget(note);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(640, 320);

    connect(m_pAdd, &QPushButton::clicked, this, &CDataSourcesDlg::OnAdd);
    connect(m_pEdit, &QPushButton::clicked, this, &CDataSourcesDlg::OnEdit);
    connect(m_pRemove, &QPushButton::clicked, this, &CDataSourcesDlg::OnRemove);
    connect(m_pTest, &QPushButton::clicked, this, &CDataSourcesDlg::OnTest);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pList, &CMyListCtrl::rowsSelectionChanged, this, &CDataSourcesDlg::UpdateButtons);
    // Double-clicking a row edits it, and OnEdit itself ignores system sources.
    connect(m_pList, &CMyListCtrl::rowDoubleClicked, this, [this](int) { OnEdit(); });
    InitDialog();
    Refill();
    // The list opens sorted by name, ascending.
    m_pList->SortBy(kNameColumn, true);
}

void CDataSourcesDlg::Refill() {
    std::vector<OdbcDataSource> sources;
    OdbcResult listed = ListDataSources(sources);
    // A failed listing is reported, but the table is still rebuilt from whatever came back.
    if (!listed.ok) ShowMessage("The data sources could not be listed: " + ToQString(listed.error));
    // Top row and selection are remembered by row text before the rows are deleted, so the same
    // source stays selected even if its index has moved.
    m_pList->RememberTopRow();
    m_pList->RememberSelection(CMyListCtrl::SELECT_BY_TEXT);
    // m_sources is replaced before the rows are rebuilt because each row key indexes into it; any
    // pointer from Selected is invalid from here on.
    m_sources = std::move(sources);
    // Repaints are off while the rows are rebuilt.
    m_pList->setUpdatesEnabled(false);
    m_pList->DeleteAllRows();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        const OdbcDataSource& source = m_sources[i];
        bool user = source.kind == OdbcDataSourceKind::User;
        int row = m_pList->AppendRow(ToQString(source.name));
        m_pList->SetItemText(row, kKindColumn, user ? "User" : "System");
        m_pList->SetItemText(row, kDriverColumn, ToQString(source.driver));
        m_pList->SetItemText(row, kDescriptionColumn, ToQString(source.description));
        // The key is the source's index in m_sources, and it stays with the row when the table is
        // sorted.
        m_pList->SetRowKey(row, static_cast<int>(i));
        m_pList->SetRowName(row, RowName(source.name, source.kind));
    }
    m_pList->SortBy(-1, true);
    m_pList->RestoreSelection();
    m_pList->RestoreTopRow();
    m_pList->setUpdatesEnabled(true);
    // The restored selection may differ from the one before, so the buttons are brought up to
    // date.
    UpdateButtons();
}

bool CDataSourcesDlg::SelectSource(const std::string& name, OdbcDataSourceKind kind) {
    for (int row = 0; row < m_pList->RowCount(); ++row) {
        // Comparing row names means a user source and a system source with the same name are never
        // confused.
        if (m_pList->RowName(row) == RowName(name, kind)) {
            m_pList->SelectRow(row);
            UpdateButtons();
            return true;
        }
    }
    return false;
}

const OdbcDataSource* CDataSourcesDlg::Selected() const {
    std::vector<int> rows = m_pList->SelectedRows();
    if (rows.empty()) return nullptr;
    int key = m_pList->GetRowKey(rows.front());
    // A key outside m_sources gives no source rather than a bad index.
    if (key < 0 || key >= static_cast<int>(m_sources.size())) return nullptr;
    return &m_sources[static_cast<std::size_t>(key)];
}

void CDataSourcesDlg::UpdateButtons() {
    const OdbcDataSource* source = Selected();
    // Edit and Remove need a user source, while Test works on any source.
    bool user = source && source->kind == OdbcDataSourceKind::User;
    m_pEdit->setEnabled(user);
    m_pRemove->setEnabled(user);
    m_pTest->setEnabled(source != nullptr);
}

std::vector<DataSourceDatabase> CDataSourcesDlg::InstalledDatabases() const {
    std::vector<OdbcDriver> drivers;
    // The driver list and the driver folders are both handed to FindDatabaseDriver for each type.
    ListDrivers(drivers);
    const auto folders = OdbcDriverFolders();
    std::vector<DataSourceDatabase> installed;
    // This fixed order becomes the order of the types in the edit dialog's combo.
    for (auto database : {DataSourceDatabase::SQLite, DataSourceDatabase::PostgreSQL,
                          DataSourceDatabase::MariaDB}) {
        if (!FindDatabaseDriver(database, drivers, folders).empty()) installed.push_back(database);
    }
    return installed;
}

void CDataSourcesDlg::Edit(const UserDataSourceSpec& spec, const std::string& oldName) {
    std::vector<DataSourceDatabase> databases = InstalledDatabases();
    // With no driver there is nothing to choose in the edit dialog, so it is not opened.
    if (databases.empty()) {
        ShowMessage("No ODBC driver for SQLite, PostgreSQL or MariaDB is installed.");
        return;
    }
    std::string password;
    // A stored password is looked up only for an existing source of a server type, under the
    // source's old name and its user; when none is found the field starts empty.
    if (m_pStore && !oldName.empty() && spec.database != DataSourceDatabase::SQLite) {
        password = m_pStore->Lookup(DataSourceSecretHost(oldName), spec.user).value_or("");
    }
    CDataSourceEditDlg dialog(spec, password, oldName, std::move(databases), m_pStore, this);
    // Refusals from the edit dialog go through this dialog's overridable ShowMessage.
    dialog.SetMessageSink([this](const QString& text) { ShowMessage(text); });
    if (!RunEditDialog(dialog)) return;
    m_changed = true;
    Refill();
    // A rename changes the name, so the row is found again by the name the dialog wrote.
    SelectSource(dialog.SavedName(), OdbcDataSourceKind::User);
    emit dataSourcesChanged();
}

void CDataSourcesDlg::OnAdd() {
    // An empty spec and an empty old name put the edit dialog in add mode.
    Edit(UserDataSourceSpec{}, {});
}

void CDataSourcesDlg::OnEdit() {
    const OdbcDataSource* source = Selected();
    // This repeats the buttons' enabling rule because a double-click reaches here for system rows
    // too.
    if (!source || source->kind != OdbcDataSourceKind::User) return;
    UserDataSourceSpec spec;
    OdbcResult read = ReadUserDataSource(source->name, spec);
    if (!read.ok) {
        ShowMessage("This data source cannot be edited here: " + ToQString(read.error));
        return;
    }
    // The name is copied because Edit refills the list, which replaces m_sources and would leave
    // source dangling.
    std::string name = source->name;
    Edit(spec, name);
}

void CDataSourcesDlg::OnRemove() {
    const OdbcDataSource* source = Selected();
    if (!source || source->kind != OdbcDataSourceKind::User) return;
    // The name is copied so that nothing below needs a pointer into m_sources.
    std::string name = source->name;
    // A source that some log writes to is refused, with that log and the page where it can be
    // changed, for example "used by the Report Log (Settings > General > Report)". Without a
    // logsUsing callback nothing blocks the removal.
    if (const std::string logs = m_logsUsing ? m_logsUsing(name) : std::string(); !logs.empty()) {
        ShowMessage(QString("Data source '%1' is used by %2 and cannot be removed.\n\nTo free "
                            "it, choose Disable or another data source there and close "
                            "Settings with OK; then remove it.")
                        .arg(ToQString(name), ToQString(logs)));
        return;
    }
    if (AskQuestion(QString("Remove data source '%1'?").arg(ToQString(name))) != QMessageBox::Yes)
        return;
    OdbcResult removed = RemoveUserDataSource(name, m_pStore);
    if (!removed.ok) ShowMessage("The data source was not removed: " + ToQString(removed.error));
    // The list is refilled and the change signalled whether or not the removal succeeded.
    m_changed = true;
    Refill();
    emit dataSourcesChanged();
}

void CDataSourcesDlg::OnTest() {
    const OdbcDataSource* source = Selected();
    if (!source) return;
    OdbcConnection connection;
    // The connection string gives only the data source name.
    OdbcResult opened = connection.Open("DSN=" + source->name);
    if (!opened.ok) {
        ShowMessage(QString("Connecting to '%1' failed:\n%2")
                        .arg(ToQString(source->name), ToQString(opened.error)));
        return;
    }
    // The DBMS name is read before closing, and an empty one is reported as "unnamed".
    std::string product = connection.DbmsName();
    connection.Close();
    ShowMessage(
        QString("Connected to '%1': the server is %2.")
            .arg(ToQString(source->name), ToQString(product.empty() ? "unnamed" : product)));
}

void CDataSourcesDlg::ShowMessage(const QString& text) {
    // Virtual, like AskQuestion and RunEditDialog, so a subclass can answer without a modal box.
    QMessageBox::information(this, windowTitle(), text);
}

QMessageBox::StandardButton CDataSourcesDlg::AskQuestion(const QString& text) {
    return QMessageBox::question(this, windowTitle(), text);
}

bool CDataSourcesDlg::RunEditDialog(CDataSourceEditDlg& dialog) {
    return dialog.exec() == QDialog::Accepted;
}
